#include "reports/TpFrmImpressaoRegistros.h"

#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "reports/TpFrmCentralDeImpressao.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

using platform::text::StrId;

TpFrmImpressaoRegistros::TpFrmImpressaoRegistros(QWidget *owner) : ModalDialog(owner)
{
    setObjectName("pFrmImpressaoRegistros");
    setWindowTitle(QString::fromUtf8("Impressão de Registros"));
    pRadioGroupImprimir = new QGroupBox(QStringLiteral("Deseja Imprimir"), this);
    pRadioGroupImprimir->setObjectName("pRadioGroupImprimir");
    pRadioButtonTodos = new QRadioButton(QStringLiteral("Todos os registros"), pRadioGroupImprimir);
    pRadioButtonTodos->setObjectName("pRadioButtonTodos");
    pRadioButtonAtual = new QRadioButton(QStringLiteral("Apenas o registro atual"), pRadioGroupImprimir);
    pRadioButtonAtual->setObjectName("pRadioButtonAtual");
    pRadioButtonTodos->setChecked(true);
    auto *opcoes = new QVBoxLayout(pRadioGroupImprimir);
    opcoes->addWidget(pRadioButtonTodos);
    opcoes->addWidget(pRadioButtonAtual);

    pBotaoOk = new QPushButton(QStringLiteral("&Ok"), this);
    pBotaoOk->setObjectName("pBotaoOk");
    pBotaoOk->setDefault(true);
    pBotaoCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    pBotaoCancelar->setObjectName("pBotaoCancelar");
    SetButtonModalResult(pBotaoOk, platform::ui::mrOk);
    SetButtonModalResult(pBotaoCancelar, platform::ui::mrCancel);
    connect(pBotaoOk, &QPushButton::clicked, this, [this] { pBotaoOkClick(); });
    connect(pBotaoCancelar, &QPushButton::clicked, this, [this] { pBotaoCancelarClick(); });

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(pBotaoOk);
    botoes->addWidget(pBotaoCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pRadioGroupImprimir);
    layout->addLayout(botoes);
}

int TpFrmImpressaoRegistros::ShowModal()
{
    if (Roteiro) {
        SetModalResult(platform::ui::mrNone);
        return Roteiro(*this);
    }
    return ModalDialog::ShowModal();
}

void TpFrmImpressaoRegistros::reject()
{
    pBotaoCancelarClick();
    ModalDialog::reject();
}

void TpFrmImpressaoRegistros::pBotaoCancelarClick() { RegistroAtual = 0; }

bool TpFrmImpressaoRegistros::CentralOcupada() const
{
    if (pFrmCentralDeImpressao == nullptr || !pFrmCentralDeImpressao->Ocupado)
        return false;
    platform::ui::MessageBox(StrId(48076), StrId(48075), platform::ui::MessageIcon::Warning);
    return true;
}

bool TpFrmImpressaoRegistros::Imprime(int titulo, const std::function<void()> &selecao)
{
    TpFrmCentralDeImpressao *central = pFrmCentralDeImpressao;
    if (central == nullptr || CentralOcupada())
        return false;
    central->LimpaSelecao();
    selecao();
    if (central->Imprime(platform::text::LoadStr(StrId(titulo)), true, true, false))
        return true;
    platform::ui::MessageBox(StrId(48076), StrId(48075), platform::ui::MessageIcon::Warning);
    return false;
}

void TpFrmImpressaoRegistros::pBotaoOkClick()
{
    // 1. The dialog goes away before the pages are made.
    done(platform::ui::mrOk);
    TpFrmCentralDeImpressao *central = pFrmCentralDeImpressao;
    if (pRadioButtonTodos->isChecked()) {
        // 2. A held record is dropped only when the run is made.
        if (Imprime(48751, [central] { central->ImprimeRegistros = true; }))
            RegistroGuardado = 0;
    } else if (RegistroGuardado != 0) {
        // 3a.
        ImprimeRegistrosMarcados();
    } else if (ImprimeSozinho) {
        // 3b.
        Imprime(48746, [central] { central->ImprimeRegistroAtual = true; });
    } else {
        // 3c.
        RegistroGuardado = RegistroAtual;
    }
    // 4.
    RegistroAtual = 0;
}

void TpFrmImpressaoRegistros::ImprimeRegistrosMarcados()
{
    TpFrmCentralDeImpressao *central = pFrmCentralDeImpressao;
    if (central == nullptr || (RegistroGuardado == 0 && RegistroAtual == 0))
        return;
    // The marks belong to a run in progress until it ends.
    if (CentralOcupada())
        return;
    // 1-2. Marks are by record number, so a record numbered above the record count (numbers
    // stay after deletions) prints as well.
    central->CarregaMarcas();
    bool algum = false;
    for (std::size_t n = 0; n < central->MarcasRegistros.size(); ++n) {
        const int numero = static_cast<int>(n);
        const bool marcado = numero != 0 && (numero == RegistroGuardado || numero == RegistroAtual);
        central->MarcasRegistros[n] = marcado ? 1 : 0;
        algum = algum || marcado;
    }
    // 3.
    if (algum && !Imprime(48751, [central] { central->ImprimeRegistrosMarcados = true; }))
        return;
    // 4.
    RegistroGuardado = 0;
    std::fill(central->MarcasRegistros.begin(), central->MarcasRegistros.end(), 0);
}
