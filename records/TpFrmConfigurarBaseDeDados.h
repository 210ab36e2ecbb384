#pragma once
// TpFrmConfigurarBaseDeDados: the dialog in which the user says where the database is, a file
// opened on this machine or a database on a server. It tests the choice with a connection of its
// own, made as the program makes its connection, and writes it into DBC.INI; it never touches
// the program's connection, so every path that writes a new location ends the program.
//
// Window thread only; whoever creates it owns it.

#include "platform/ui/ModalDialog.h"

#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TpFrmConfigurarBaseDeDados : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    // Local selected and every field empty and enabled; OK disabled; not in
    // configuration-required mode. The main window, when there is one, centres it.
    explicit TpFrmConfigurarBaseDeDados(QWidget *parent = nullptr);

    // Configuration-required mode: opened because the database could not be reached; Cancel
    // then asks before it closes.
    void SetConfiguracaoObrigatoria(bool obrigatoria) { configuracaoObrigatoria_ = obrigatoria; }
    bool ConfiguracaoObrigatoria() const { return configuracaoObrigatoria_; }
    // Why the database could not be reached, shown above the fields (empty: nothing shown).
    void SetMotivoFalha(const QString &motivo);

    // The connection test of "Testar Conexão".
    void TestaConexao();

    // Controls, owned by the dialog, under the names the program gives them.
    QLabel *const pLabelMotivoFalha;
    QGroupBox *const pGroupBoxPrincipal;
    QGroupBox *const pGroupBoxLocal;
    QRadioButton *const pRadioButtonLocal;
    QLabel *const pLabelCaminhoLocal;
    QLineEdit *const pEditCaminhoLocal;
    QPushButton *const pBotaoEscolherCaminho;
    QGroupBox *const pGroupBoxRede;
    QRadioButton *const pRadioButtonRede;
    QLabel *const pLabelNomeServidor;
    QLineEdit *const pEditNomeServidor;
    QLabel *const pLabelCaminhoServidor;
    QLineEdit *const pEditCaminhoServidor;
    QPushButton *const pBotaoOK;
    QPushButton *const pBotaoCancelar;
    QPushButton *const pBotaoTestar;

    // Event handlers.
    void FormShow();
    void pRadioButtonLocalClick();
    void pRadioButtonRedeClick();
    void pBotaoEscolherCaminhoClick();
    void pBotaoOKClick();
    void pBotaoCancelarClick();
    void pBotaoTestarClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The file chooser of the local path; a chosen file's full path goes into the edit.
    void EscolheArquivo();
    void CentraNaJanelaPrincipal();

    bool configuracaoObrigatoria_ = false;
};

// The instance the program entry makes at start-up (nothing shows it); null before. Window
// thread.
extern TpFrmConfigurarBaseDeDados *pFrmConfigurarBaseDeDados;
