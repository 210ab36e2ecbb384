#include "records/TpFrmConfigurarBaseDeDados.h"

#include <QHBoxLayout>
#include <QPushButton>

TpFrmConfigurarBaseDeDados::TpFrmConfigurarBaseDeDados(QWidget *parent)
    : ModalDialog(parent),
      pBotaoOK(new QPushButton(QStringLiteral("&OK"), this)),
      pBotaoCancelar(new QPushButton(QStringLiteral("&Cancelar"), this))
{
    setObjectName(QStringLiteral("pFrmConfigurarBaseDeDados"));
    setWindowTitle(QStringLiteral("Configurar Base de Dados"));
    pBotaoOK->setObjectName(QStringLiteral("pBotaoOK"));
    pBotaoCancelar->setObjectName(QStringLiteral("pBotaoCancelar"));
    pBotaoOK->setEnabled(false);
    SetButtonModalResult(pBotaoOK, platform::ui::mrOk);
    SetButtonModalResult(pBotaoCancelar, platform::ui::mrCancel);
    auto *botoes = new QHBoxLayout(this);
    botoes->addStretch();
    botoes->addWidget(pBotaoOK);
    botoes->addWidget(pBotaoCancelar);
}
