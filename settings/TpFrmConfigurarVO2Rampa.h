#pragma once
// TpFrmConfigurarVO2Rampa: the dialog "Fórmula de predição do VO2Max utilizando Protocolo de
// Rampa", in which the formula of the treadmill ramp protocols is chosen: ACSM (terms 1 and 0),
// Foster with or without hand support (fixed terms) or "Outra" (terms typed by the user). The
// two correction terms a and b of a x VO2(ACSM) + b are the edits of the "Outra" page; typing
// in them turns the choice into "Outra". The settings dialog fills it, shows it modally and, on
// OK, reads the radio item and the two edits.
//
// Window thread only. Made by the settings dialog's formula button, which owns and frees it.

#include "platform/ui/ModalDialog.h"

class QLineEdit;
class QPushButton;
class QStackedWidget;
class TRadioGroup;

// The terms last seen on the "Outra" page, kept for the run (0 at start). Window thread only.
extern float TermoOutraRampa1;
extern float TermoOutraRampa2;

class TpFrmConfigurarVO2Rampa : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    explicit TpFrmConfigurarVO2Rampa(QWidget *owner = nullptr);

    // The radio item last applied to the page and the terms.
    int FormulaAnterior = 0;

    // Handlers, as the controls run them; tests may call them directly.
    void FormShow();
    void pRadioGroupFormulaVO2RampaClick();
    void pEditCorrecaoVO2Termo1Change();
    void pBotaoOkClick();

    // ---- Controls ----
    TRadioGroup *pRadioGroupFormulaVO2Rampa;
    QStackedWidget *pNotebookFormulas; // pages "ACSM" and "Outra"
    QLineEdit *pEditCorrecaoVO2Termo1, *pEditCorrecaoVO2Termo2;
    QPushButton *pBotaoOk, *pBotaoCancelar;

protected:
    void showEvent(QShowEvent *event) override;
};
