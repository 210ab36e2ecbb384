#include "review/TpFrmImpressaoRitmo.h"

#include <QHBoxLayout>
#include <QPushButton>

TpFrmImpressaoRitmo *pFrmImpressaoRitmo = nullptr;

TpFrmImpressaoRitmo::TpFrmImpressaoRitmo(QWidget *owner) : ModalDialog(owner)
{
    pBotaoOk = new QPushButton("OK", this);
    pBotaoOk->setObjectName("pBotaoOk");
    pBotaoCancelar = new QPushButton("Cancelar", this);
    pBotaoCancelar->setObjectName("pBotaoCancelar");
    SetButtonModalResult(pBotaoOk, platform::ui::mrOk);
    SetButtonModalResult(pBotaoCancelar, platform::ui::mrCancel);
    auto *layout = new QHBoxLayout(this);
    layout->addStretch();
    layout->addWidget(pBotaoOk);
    layout->addWidget(pBotaoCancelar);
}
