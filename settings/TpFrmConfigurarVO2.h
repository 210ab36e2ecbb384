#pragma once
// TpFrmConfigurarVO2: the dialog "Fórmula de predição do VO2Max" for the staged and manual
// treadmill protocols and the cycle ergometer. Its notebook has one page per protocol family
// ("Bruce", "Outros", "Cicloergometro"), each with its radio group of formulas and a picture
// notebook showing the chosen formula; the ACSM pictures hold the family's correction terms.
// The settings dialog chooses the page, fills it, shows the dialog modally and, on OK, reads
// the page's radio item and terms.
//
// Window thread only. Made by the settings dialog's formula button, which owns and frees it.

#include "platform/ui/ModalDialog.h"

class QLineEdit;
class QPushButton;
class QStackedWidget;
class TRadioGroup;

class TpFrmConfigurarVO2 : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    // The families: the pages of pNotebookProtocolos, in order.
    enum Familia { FamiliaBruce, FamiliaOutros, FamiliaCicloergometro };

    explicit TpFrmConfigurarVO2(QWidget *owner = nullptr);

    // Shows the picture of `item` of the family; an item the family lacks leaves it as it is.
    void SelecionaPaginaFormula(int familia, int item);

    // Handlers, as the controls run them; tests may call them directly.
    void pRadioGroupFormulaVO2BruceClick();
    void pRadioGroupFormulaVO2OutrosClick();
    void pRadioGroupFormulaVO2CicloergometroClick();
    void pBotaoOkClick();

    // ---- Controls ----
    QStackedWidget *pNotebookProtocolos;
    TRadioGroup *pRadioGroupFormulaVO2Bruce, *pRadioGroupFormulaVO2Outros, *pRadioGroupFormulaVO2Cicloergometro;
    // Pages: "Bruce", "McConnel", "ACSM" / "Balke", "ACSM" / "Rampa", "ACSM - Lea && Febiger",
    // "ACSM - Guidelines 2000".
    QStackedWidget *pNotebookFormulasBruce, *pNotebookFormulasOutros, *pNotebookFormulasCicloergometro;
    QLineEdit *pEditCorrecaoVO2BruceTermo1, *pEditCorrecaoVO2BruceTermo2;
    QLineEdit *pEditCorrecaoVO2OutrosTermo1, *pEditCorrecaoVO2OutrosTermo2;
    QPushButton *pBotaoOk, *pBotaoCancelar;
};
