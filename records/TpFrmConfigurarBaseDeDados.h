#pragma once
// TpFrmConfigurarBaseDeDados: the dialog in which the user says where the database is. For now
// it offers only the way out: OK stays disabled until a location has been tested, which this
// form does not do yet, so the dialog ends with Cancel.
//
// Window thread only; whoever creates it owns it.

#include "platform/ui/ModalDialog.h"

class QLabel;
class QPushButton;

class TpFrmConfigurarBaseDeDados : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    explicit TpFrmConfigurarBaseDeDados(QWidget *parent = nullptr);

    // Configuration-required mode: opened because the database could not be reached.
    void SetConfiguracaoObrigatoria(bool obrigatoria) { configuracaoObrigatoria_ = obrigatoria; }
    bool ConfiguracaoObrigatoria() const { return configuracaoObrigatoria_; }
    // Why the database could not be reached, shown above the fields (empty: nothing shown).
    void SetMotivoFalha(const QString &motivo);

    QPushButton *const pBotaoOK;
    QPushButton *const pBotaoCancelar;
    QLabel *const pLabelMotivoFalha;

private:
    bool configuracaoObrigatoria_ = false;
};
