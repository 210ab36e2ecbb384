#pragma once
// TpFrmControles: the exam's control panel "Controles". Its buttons only choose a modal result
// that the main window acts on once the panel has closed: 500 choose a protocol, 600 adjust the
// ramp, 700 restart the treadmill, 800 end the exam, 1 OK. The main window reads the heartbeat
// beep box and enables and shows the controls as the exam requires.
//
// Window thread only. One instance, made by the program entry and kept for the whole run in
// pFrmControles.

#include "platform/ui/ModalDialog.h"

class QCheckBox;
class QPushButton;

class TpFrmControles : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    // The panel's answers.
    static constexpr int mrEscolheProtocolo = 500;
    static constexpr int mrAjustaRampa = 600;
    static constexpr int mrReiniciaEsteira = 700;
    static constexpr int mrFimExame = 800;

    explicit TpFrmControles(QWidget *owner = nullptr);
    ~TpFrmControles() override;

    // ---- Controls (owned by the panel) ----
    QPushButton *pBotaoEscolheProtocolo;
    QPushButton *pBotaoAjustaRampa;
    QPushButton *pButtonReiniciarEsteira;
    QPushButton *pBotaoFimExame;
    QPushButton *pBotaoOK;
    QCheckBox *pCheckBoxBeep;
};

// The one control panel of the run; null before the program entry makes it.
extern TpFrmControles *pFrmControles;
