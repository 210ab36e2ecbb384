#pragma once
// TpFrmBiblioRespostaPA ("Edição das Bibliotecas"): the phrases describing the blood-pressure
// response, opened from the results. It filters the phrase dataset to that group and sets its
// tag, so new rows get the group and a free mnemonic; the filter stays set after the window
// closes. "&Ok" posts a pending row.
//
// Window thread only. The caller creates it for one modal showing and owns it. Needs
// pDataModuleKinvexFirebird, not owned.

#include "platform/ui/ModalDialog.h"

class QLabel;
class QPushButton;
class TGradeEditavel;

class TpFrmBiblioRespostaPA : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    explicit TpFrmBiblioRespostaPA(QWidget *owner);

    QLabel *pLabelCabecalho;
    TGradeEditavel *pDBGridFrasePA;
    QPushButton *pBotaoSair; // "&Ok"
    QPushButton *pBotaoInserir;
    QPushButton *pBotaoDeletar;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormActivate();
    void AtualizaBotoes();
    void pBotaoInserirClick();
    void pBotaoDeletarClick();
    void pBotaoSairClick();
};
