#pragma once
// TpFrmRevisaoCalculos: the calculation review dialog ("Revisão de Cálculos"), a short cut to the
// few exam values on which many results depend. For now the shell the report text window opens:
// its handlers, its check box and buttons; the values and the recomputation come with the
// results window's own dialog work.
//
// Window thread only. The caller creates it with itself as owner, shows it modally and frees
// it; while one exists pFrmRevisaoCalculos refers to it. The showing count and script are
// program-wide test hooks.

#include "platform/ui/ModalDialog.h"

#include <functional>

class QCheckBox;
class QPushButton;

class TpFrmRevisaoCalculos : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    explicit TpFrmRevisaoCalculos(QWidget *owner);
    ~TpFrmRevisaoCalculos() override;

    // Shows the dialog modally and returns its modal result; with a script, the script answers
    // in the user's place.
    int ShowModal();

    void FormShow();
    void FormActivate();
    void FormClose();
    void checkboxApresentarClick();
    void pBotaoRespostaPASClick();
    void pBotaoRespostaPADClick();
    void pBotaoGrupoFuncionalClick();
    void btnConfirmarClick();

    QCheckBox *checkboxApresentar; // "Apresentar sempre esta tela"
    QPushButton *btnConfirmar;     // "Confirmar"
    QPushButton *btnFechar;        // "Fechar"

    // Tests: the number of showings and the user's part when shown (null: really shown).
    static inline int Mostradas = 0;
    static inline std::function<int(TpFrmRevisaoCalculos &)> Roteiro;
};

// The dialog while one exists (null otherwise). Not owned.
extern TpFrmRevisaoCalculos *pFrmRevisaoCalculos;
