#pragma once
// TpFrmImpressaoRitmo: the rhythm print dialog. For now only the long-lived form with OK and
// Cancelar; the choice of what to print comes with the rhythm review.
//
// Window thread only. Long-lived: the program entry creates it into pFrmImpressaoRitmo; the
// main window owns it.

#include "platform/ui/ModalDialog.h"

class QPushButton;

class TpFrmImpressaoRitmo : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    explicit TpFrmImpressaoRitmo(QWidget *owner);

    QPushButton *pBotaoOk;
    QPushButton *pBotaoCancelar;
};

extern TpFrmImpressaoRitmo *pFrmImpressaoRitmo;
