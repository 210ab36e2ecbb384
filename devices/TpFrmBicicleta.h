#pragma once
// TpFrmBicicleta: the cycle ergometer's control panel "Controles do Cicloergômetro". Its buttons
// only choose a modal result that the main window acts on once the panel has closed: 500
// advance the stage, 600 rest load, 700 limit, 1 OK.
//
// Window thread only. One instance, made by the program entry and kept for the whole run in
// pFrmBicicleta.

#include "platform/ui/ModalDialog.h"

class QPushButton;
class QToolButton;

class TpFrmBicicleta : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    // The panel's answers.
    static constexpr int mrAvancaEstagio = 500;
    static constexpr int mrCargaRepouso = 600;
    static constexpr int mrLimitacao = 700;

    explicit TpFrmBicicleta(QWidget *owner = nullptr);
    ~TpFrmBicicleta() override;

    // ---- Controls (owned by the panel) ----
    QPushButton *pBotaoAvancaEstagio;
    QToolButton *pSpeedButtonCargaRepouso;
    QToolButton *pSpeedButtonLimitacao;
    QPushButton *pBotaoOK;
};

// The one cycle-ergometer panel of the run; null before the program entry makes it.
extern TpFrmBicicleta *pFrmBicicleta;
