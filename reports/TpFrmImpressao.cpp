#include "reports/TpFrmImpressao.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TpFrmImpressao *pFrmImpressao = nullptr;

TpFrmImpressao::TpFrmImpressao(QWidget *owner) : ModalDialog(owner)
{
    auto caixa = [this](const char *nome) {
        auto *c = new QCheckBox(this);
        c->setObjectName(nome);
        return c;
    };
    pCheckBoxDados = caixa("pCheckBoxDados");
    pCheckBoxAnamnese = caixa("pCheckBoxAnamnese");
    pCheckBoxCalculosBasicos = caixa("pCheckBoxCalculosBasicos");
    pCheckBoxResPrevistosXAvaliados = caixa("pCheckBoxResPrevistosXAvaliados");
    pCheckBoxCalculosEstendidos = caixa("pCheckBoxCalculosEstendidos");
    pCheckBoxLaudo = caixa("pCheckBoxLaudo");
    pCheckBoxRegistros = caixa("pCheckBoxRegistros");
    pCheckBoxTabelaRegistros = caixa("pCheckBoxTabelaRegistros");
    pCheckBoxTabelaPressao = caixa("pCheckBoxTabelaPressao");
    pCheckBoxGraficos = caixa("pCheckBoxGraficos");
    pCheckBoxCondicionamento = caixa("pCheckBoxCondicionamento");
    pCheckBoxRegistrosRitmo = caixa("pCheckBoxRegistrosRitmo");
    pCheckBoxTodaDerivacaoRitmo = caixa("pCheckBoxTodaDerivacaoRitmo");
    pCheckBoxTrechoDerivacaoRitmo = caixa("pCheckBoxTrechoDerivacaoRitmo");
    pCheckBoxVentilometria = caixa("pCheckBoxVentilometria");
    pCheckBoxVentilometriaGraficos = caixa("pCheckBoxVentilometriaGraficos");
    pCheckBoxVentilometriaDadosTabulares = caixa("pCheckBoxVentilometriaDadosTabulares");
    pCheckBoxExameCompleto = caixa("pCheckBoxExameCompleto");
    pCheckBoxExameCompleto->setText("Exame completo");
    secoes_ = {pCheckBoxDados, pCheckBoxAnamnese, pCheckBoxCalculosBasicos, pCheckBoxResPrevistosXAvaliados,
               pCheckBoxCalculosEstendidos, pCheckBoxLaudo, pCheckBoxRegistros, pCheckBoxTabelaRegistros,
               pCheckBoxTabelaPressao, pCheckBoxGraficos, pCheckBoxCondicionamento, pCheckBoxRegistrosRitmo,
               pCheckBoxTodaDerivacaoRitmo, pCheckBoxTrechoDerivacaoRitmo, pCheckBoxVentilometria,
               pCheckBoxVentilometriaGraficos, pCheckBoxVentilometriaDadosTabulares};
    pBotaoOk = new QPushButton("OK", this);
    pBotaoOk->setObjectName("pBotaoOk");
    pBotaoCancelar = new QPushButton("Cancelar", this);
    pBotaoCancelar->setObjectName("pBotaoCancelar");
    SetButtonModalResult(pBotaoOk, platform::ui::mrOk);
    SetButtonModalResult(pBotaoCancelar, platform::ui::mrCancel);
    connect(pCheckBoxExameCompleto, &QCheckBox::clicked, this, [this] { pCheckBoxExameCompletoClick(); });

    auto *grade = new QGridLayout;
    for (size_t i = 0; i < secoes_.size(); ++i)
        grade->addWidget(secoes_[i], int(i / 2), int(i % 2));
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(pCheckBoxExameCompleto);
    botoes->addStretch();
    botoes->addWidget(pBotaoOk);
    botoes->addWidget(pBotaoCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grade);
    layout->addLayout(botoes);
}

void TpFrmImpressao::CarregaOpcoes()
{
    for (QCheckBox *c : {pCheckBoxCalculosBasicos, pCheckBoxResPrevistosXAvaliados, pCheckBoxCalculosEstendidos}) {
        c->setEnabled(CalculosDisponiveis);
        if (!CalculosDisponiveis)
            c->setChecked(false);
    }
}

void TpFrmImpressao::pCheckBoxExameCompletoClick()
{
    if (!pCheckBoxExameCompleto->isChecked()) {
        CarregaOpcoes();
        return;
    }
    for (QCheckBox *c : secoes_)
        if (c->isEnabled())
            c->setChecked(true);
}
