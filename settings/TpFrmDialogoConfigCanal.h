#pragma once
// TpFrmDialogoConfigCanal: the channel dialog of the exam monitor window: the colours of one
// ECG channel's trace on screen and on paper, its sensitivity and whether it is the rhythm
// channel and the mean heart-rate channel. The caller fills the named controls before
// ShowModal (caption, the shapes' brush colours, the sensitivity index 0, 1, 2 = 5, 10, 20
// mm/mV, the check boxes' state and enabling) and reads them back on OK (modal result 1);
// Cancel is modal result 2. The colour buttons start the colour chooser on their shape's
// colour; a confirmed colour becomes the shape's brush.
//
// Window thread only. One instance, made at program start into pFrmDialogoConfigCanal and kept
// for the whole run; it owns its controls.

#include "platform/ui/ModalDialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class TFormaCor;

class TpFrmDialogoConfigCanal : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    explicit TpFrmDialogoConfigCanal(QWidget *owner = nullptr);
    ~TpFrmDialogoConfigCanal() override;

    void pBotaoAlterarCorTelaClick();
    void pBotaoAlterarCorPapelClick();

    // ---- Controls (owned by the dialog) ----
    QGroupBox *GroupBox2; // "Cor do traçado na tela"
    TFormaCor *pShapeCorTracadoTela;
    QPushButton *pBotaoAlterarCorTela;
    QGroupBox *GroupBox3; // "Cor do traçado na impressão"
    TFormaCor *pShapeCorTracadoPapel;
    QPushButton *pBotaoAlterarCorPapel;
    QGroupBox *GroupBox1; // "Sensibilidade"
    QComboBox *pComboBoxSensibilidade;
    QCheckBox *pCheckBoxRitmo;
    QCheckBox *pCheckBoxFCMedia;
    QPushButton *pBotaoOK;
    QPushButton *pBotaoCancelar;
};

// The program's channel dialog; null until the program entry creates it.
extern TpFrmDialogoConfigCanal *pFrmDialogoConfigCanal;
