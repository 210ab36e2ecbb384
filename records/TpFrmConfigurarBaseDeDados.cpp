#include "records/TpFrmConfigurarBaseDeDados.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TpFrmConfigurarBaseDeDados::TpFrmConfigurarBaseDeDados(QWidget *parent)
    : ModalDialog(parent),
      pBotaoOK(new QPushButton(QStringLiteral("&OK"), this)),
      pBotaoCancelar(new QPushButton(QStringLiteral("&Cancelar"), this)), pLabelMotivoFalha(new QLabel(this))
{
    setObjectName(QStringLiteral("pFrmConfigurarBaseDeDados"));
    setWindowTitle(QStringLiteral("Configurar Base de Dados"));
    pBotaoOK->setObjectName(QStringLiteral("pBotaoOK"));
    pBotaoCancelar->setObjectName(QStringLiteral("pBotaoCancelar"));
    pBotaoOK->setEnabled(false);
    SetButtonModalResult(pBotaoOK, platform::ui::mrOk);
    SetButtonModalResult(pBotaoCancelar, platform::ui::mrCancel);
    pLabelMotivoFalha->setObjectName(QStringLiteral("pLabelMotivoFalha"));
    pLabelMotivoFalha->setWordWrap(true);
    pLabelMotivoFalha->setVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pLabelMotivoFalha);
    auto *botoes = new QHBoxLayout;
    layout->addLayout(botoes);
    botoes->addStretch();
    botoes->addWidget(pBotaoOK);
    botoes->addWidget(pBotaoCancelar);
}

void TpFrmConfigurarBaseDeDados::SetMotivoFalha(const QString &motivo)
{
    pLabelMotivoFalha->setText(motivo.isEmpty() ? QString() : QStringLiteral("A base de dados não pôde ser aberta:\n") + motivo);
    pLabelMotivoFalha->setVisible(!motivo.isEmpty());
}
