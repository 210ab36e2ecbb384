#include "review/TpFrmAjusteFiduciais.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TpFrmAjusteFiduciais *pFrmAjusteFiduciais = nullptr;

TpFrmAjusteFiduciais::TpFrmAjusteFiduciais(QWidget *owner) : ModalDialog(owner)
{
    pComboBoxModoST = new QComboBox(this);
    pComboBoxModoST->setObjectName("pComboBoxModoST");
    pComboBoxModoST->addItems({"R-R/16", "R-R/8", "80 ms"});
    pBotaoOk = new QPushButton("OK", this);
    pBotaoOk->setObjectName("pBotaoOk");
    pBotaoCancelar = new QPushButton("Cancelar", this);
    pBotaoCancelar->setObjectName("pBotaoCancelar");
    SetButtonModalResult(pBotaoOk, platform::ui::mrOk);
    SetButtonModalResult(pBotaoCancelar, platform::ui::mrCancel);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(pBotaoOk);
    botoes->addWidget(pBotaoCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pComboBoxModoST);
    layout->addLayout(botoes);
}

void TpFrmAjusteFiduciais::SetBatimentoMedio(const int16_t *amostras, int count)
{
    if (amostras == nullptr || count <= 0)
        batimento_.clear();
    else
        batimento_.assign(amostras, amostras + count);
}

void TpFrmAjusteFiduciais::SetModoST(int modo)
{
    pComboBoxModoST->setCurrentIndex(modo >= ModoRR16 && modo <= Modo80ms ? modo : ModoRR16);
}

int TpFrmAjusteFiduciais::GetModoST() const
{
    return pComboBoxModoST->currentIndex() < 0 ? ModoRR16 : pComboBoxModoST->currentIndex();
}
