#include "settings/TpFrmAjusteDaRampa.h"

#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "records/DataModuleKinvexFirebird.h"
#include "settings/AjusteRampa.h"
#include "settings/EntradaNumerica.h"
#include "settings/TProtocoloRampa.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "settings/TpFrmProtocoloRampa.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using platform::text::FormatFloat;
using platform::text::LoadStr;
using platform::text::StrToFloat;

TpFrmAjusteDaRampa *pFrmAjusteDaRampa = nullptr;

namespace {

void GuardaTextoAnterior(const QString &texto)
{
    if (pDataModuleKinvexFirebird != nullptr)
        pDataModuleKinvexFirebird->TextoAnteriorEdicao = texto;
}

QLineEdit *CriaEdit(const char *nome, QWidget *pai, bool somenteLeitura)
{
    auto *edit = new QLineEdit(pai);
    edit->setObjectName(QString::fromLatin1(nome));
    edit->setMaxLength(6);
    edit->setReadOnly(somenteLeitura);
    edit->setAlignment(Qt::AlignRight);
    edit->setFixedWidth(60);
    if (somenteLeitura)
        edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

QLabel *CriaRotulo(const char *nome, const QString &texto, QWidget *pai)
{
    auto *rotulo = new QLabel(texto, pai);
    if (nome != nullptr)
        rotulo->setObjectName(QString::fromLatin1(nome));
    return rotulo;
}

} // namespace

TpFrmAjusteDaRampa::TpFrmAjusteDaRampa(QWidget *owner) : ModalDialog(owner)
{
    setObjectName(QStringLiteral("pFrmAjusteDaRampa"));
    setWindowTitle(QStringLiteral("Ajuste do Protocolo de Rampa"));
    CriaControles();
}

TpFrmAjusteDaRampa::~TpFrmAjusteDaRampa()
{
    if (pFrmAjusteDaRampa == this)
        pFrmAjusteDaRampa = nullptr;
}

void TpFrmAjusteDaRampa::CriaControles()
{
    auto *principal = new QVBoxLayout(this);
    auto *grupos = new QHBoxLayout;
    const auto grupo = [&](QGroupBox *g, QLineEdit *atual, QLineEdit *desejada, QLabel *u1, QLabel *u2) {
        auto *grade = new QGridLayout(g);
        grade->addWidget(CriaRotulo(nullptr, QStringLiteral("Atual"), g), 0, 0);
        grade->addWidget(atual, 0, 1);
        grade->addWidget(u1, 0, 2);
        grade->addWidget(CriaRotulo(nullptr, QStringLiteral("Desejada"), g), 1, 0);
        grade->addWidget(desejada, 1, 1);
        grade->addWidget(u2, 1, 2);
        grupos->addWidget(g);
    };
    pGroupBoxVelocidade = new QGroupBox(LoadStr(43242), this);
    pGroupBoxVelocidade->setObjectName(QStringLiteral("pGroupBoxVelocidade"));
    pEditVelAtual = CriaEdit("pEditVelAtual", pGroupBoxVelocidade, true);
    pEditVelDesejada = CriaEdit("pEditVelDesejada", pGroupBoxVelocidade, false);
    pLabelUnidadeVelocidadeAtual = CriaRotulo("pLabelUnidadeVelocidadeAtual", QStringLiteral("km/h"), pGroupBoxVelocidade);
    pLabelUnidadeVelocidadeDesejada =
        CriaRotulo("pLabelUnidadeVelocidadeDesejada", QStringLiteral("km/h"), pGroupBoxVelocidade);
    grupo(pGroupBoxVelocidade, pEditVelAtual, pEditVelDesejada, pLabelUnidadeVelocidadeAtual,
          pLabelUnidadeVelocidadeDesejada);

    pGroupBoxInclinacao = new QGroupBox(LoadStr(43243), this);
    pGroupBoxInclinacao->setObjectName(QStringLiteral("pGroupBoxInclinacao"));
    pEditInclinacaoAtual = CriaEdit("pEditInclinacaoAtual", pGroupBoxInclinacao, true);
    pEditInclinacaoDesejada = CriaEdit("pEditInclinacaoDesejada", pGroupBoxInclinacao, false);
    pLabelUnidadeElevacao1 = CriaRotulo("pLabelUnidadeElevacao1", QStringLiteral("%"), pGroupBoxInclinacao);
    pLabelUnidadeElevacao2 = CriaRotulo("pLabelUnidadeElevacao2", QStringLiteral("%"), pGroupBoxInclinacao);
    grupo(pGroupBoxInclinacao, pEditInclinacaoAtual, pEditInclinacaoDesejada, pLabelUnidadeElevacao1,
          pLabelUnidadeElevacao2);
    principal->addLayout(grupos);

    pBotaoOK = new QPushButton(QStringLiteral("&OK"), this);
    pBotaoOK->setObjectName(QStringLiteral("pBotaoOK"));
    pBotaoCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    pBotaoCancelar->setObjectName(QStringLiteral("pBotaoCancelar"));
    pBotaoOK->setAutoDefault(false);
    pBotaoCancelar->setAutoDefault(false);
    SetButtonModalResult(pBotaoOK, platform::ui::mrOk);
    SetButtonModalResult(pBotaoCancelar, platform::ui::mrCancel);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(pBotaoOK);
    botoes->addWidget(pBotaoCancelar);
    principal->addLayout(botoes);

    new TEntradaNumerica(
        pEditVelDesejada, [this] { pEditVelDesejadaExit(); }, TEntradaNumerica::Teclas::Numero,
        [this] { pEditVelDesejadaEnter(); });
    new TEntradaNumerica(
        pEditInclinacaoDesejada, [this] { pEditInclinacaoDesejadaExit(); }, TEntradaNumerica::Teclas::Numero,
        [this] { pEditInclinacaoDesejadaEnter(); });
}

bool TpFrmAjusteDaRampa::Esteira() const
{
    return pFrmDialogoConfigGerais == nullptr || pFrmDialogoConfigGerais->TipoErgometro == 0;
}

bool TpFrmAjusteDaRampa::Milhas() const
{
    return pFrmDialogoConfigGerais != nullptr && pFrmDialogoConfigGerais->UnidadeVelocidade == 0;
}

QString TpFrmAjusteDaRampa::TextoVelocidade(float kmh) const
{
    return FormatFloat(QStringLiteral("#0.0"), Milhas() ? kmh * TProtocoloRampa::MilhasPorKm : kmh);
}

QString TpFrmAjusteDaRampa::TextoCarga(float carga) const
{
    return FormatFloat(TipoCarga > 0 ? QStringLiteral("0.00") : QStringLiteral("##0"), carga);
}

TEsteiraRampa TpFrmAjusteDaRampa::EstadoEsteira() const
{
    const IMonitorRampa *monitor = MonitorRampa();
    if (monitor == nullptr)
        return {};
    return monitor->Esteira().value_or(TEsteiraRampa{});
}

void TpFrmAjusteDaRampa::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        FormShow();
    ModalDialog::showEvent(event);
}

void TpFrmAjusteDaRampa::FormShow()
{
    const IMonitorRampa *monitor = MonitorRampa();
    if (!Esteira()) {
        pGroupBoxInclinacao->setTitle(LoadStr(43240));
        pLabelUnidadeElevacao1->setText(QStringLiteral("rpm"));
        pLabelUnidadeElevacao2->setText(QStringLiteral("rpm"));
        CargaDesejada = monitor != nullptr ? monitor->VelocidadeOuCarga() : 0.0f;
        TipoCarga = monitor != nullptr ? monitor->UnidadeDeCarga() : 0;
        CadenciaDesejada = monitor != nullptr ? monitor->Cadencia() : 0.0f;
        const bool torque = TipoCarga > 0;
        pGroupBoxVelocidade->setTitle(LoadStr(torque ? 43238 : 43237));
        const QString unidade = torque ? QStringLiteral("kgfm") : QStringLiteral("W");
        pLabelUnidadeVelocidadeAtual->setText(unidade);
        pLabelUnidadeVelocidadeDesejada->setText(unidade);
        pEditVelAtual->setText(TextoCarga(CargaDesejada));
        pEditVelDesejada->setText(TextoCarga(CargaDesejada));
        const QString cadencia = FormatFloat(QStringLiteral("0"), CadenciaDesejada);
        pEditInclinacaoAtual->setText(cadencia);
        pEditInclinacaoDesejada->setText(cadencia);
        return;
    }
    pGroupBoxInclinacao->setTitle(LoadStr(43243));
    pLabelUnidadeElevacao1->setText(QStringLiteral("%"));
    pLabelUnidadeElevacao2->setText(QStringLiteral("%"));
    pGroupBoxInclinacao->setVisible(true);
    const TEsteiraRampa esteira = EstadoEsteira();
    VelocidadeDesejada = esteira.VelocidadeAlvo;
    InclinacaoDesejada = esteira.InclinacaoAlvo;
    pGroupBoxVelocidade->setTitle(LoadStr(43242));
    const QString unidade = Milhas() ? QStringLiteral("mph") : QStringLiteral("km/h");
    pLabelUnidadeVelocidadeAtual->setText(unidade);
    pLabelUnidadeVelocidadeDesejada->setText(unidade);
    pEditVelAtual->setText(TextoVelocidade(VelocidadeDesejada));
    pEditInclinacaoAtual->setText(FormatFloat(QStringLiteral("#0.0"), InclinacaoDesejada));
    MostraEsteira();
}

void TpFrmAjusteDaRampa::MostraEsteira()
{
    pEditVelDesejada->setText(TextoVelocidade(VelocidadeDesejada));
    pEditInclinacaoDesejada->setText(FormatFloat(QStringLiteral("#0.0"), InclinacaoDesejada));
}

void TpFrmAjusteDaRampa::pEditVelDesejadaEnter()
{
    TextoVelocidadeAoEntrar = pEditVelDesejada->text();
}

void TpFrmAjusteDaRampa::pEditInclinacaoDesejadaEnter()
{
    TextoInclinacaoAoEntrar = pEditInclinacaoDesejada->text();
}

void TpFrmAjusteDaRampa::pEditVelDesejadaExit()
{
    if (pEditVelDesejada->text() == TextoVelocidadeAoEntrar)
        return;
    if (!Esteira()) {
        // The load.
        GuardaTextoAnterior(FormatFloat(TipoCarga > 0 ? QStringLiteral("0.00") : QStringLiteral("###0"), CargaDesejada));
        const float c = float(StrToFloat(pEditVelDesejada->text()));
        const IMonitorRampa *monitor = MonitorRampa();
        const TConfiguracaoRampa limites = ConfiguracaoRampaDe(pFrmDialogoConfigGerais, false, monitor);
        const float maximo = TipoCarga > 0 ? limites.TorqueMaximo : limites.PotenciaMaxima;
        CargaDesejada = c >= 0 && c <= maximo ? c : (monitor != nullptr ? monitor->VelocidadeOuCarga() : 0.0f);
        pEditVelDesejada->setText(TextoCarga(CargaDesejada));
    } else {
        GuardaTextoAnterior(TextoVelocidade(VelocidadeDesejada));
        float v = float(StrToFloat(pEditVelDesejada->text()));
        if (Milhas())
            v *= TProtocoloRampa::KmhPorMilha;
        const TLimitesEsteira limites{pFrmDialogoConfigGerais ? pFrmDialogoConfigGerais->VelocidadeMaximaEsteira : 0.0f,
                                      pFrmDialogoConfigGerais ? pFrmDialogoConfigGerais->InclinacaoMaximaEsteira : 0.0f};
        const int tipoRampa = pFrmProtocoloRampa != nullptr ? pFrmProtocoloRampa->TipoRampa : 0;
        const TAjusteEsteira ajuste = AjustaPelaVelocidade(v, tipoRampa, EstadoEsteira(), limites);
        VelocidadeDesejada = ajuste.Velocidade;
        InclinacaoDesejada = ajuste.Inclinacao;
        MostraEsteira();
    }
    // The step ran on this text: passing through the edit again without a change does nothing.
    TextoVelocidadeAoEntrar = pEditVelDesejada->text();
}

void TpFrmAjusteDaRampa::pEditInclinacaoDesejadaExit()
{
    if (pEditInclinacaoDesejada->text() == TextoInclinacaoAoEntrar)
        return;
    if (!Esteira()) {
        // The cadence: taken as typed.
        GuardaTextoAnterior(FormatFloat(QStringLiteral("#0.0"), CadenciaDesejada));
        CadenciaDesejada = float(StrToFloat(pEditInclinacaoDesejada->text()));
    } else {
        GuardaTextoAnterior(FormatFloat(QStringLiteral("#0.0"), InclinacaoDesejada));
        const float g = float(StrToFloat(pEditInclinacaoDesejada->text()));
        const TLimitesEsteira limites{pFrmDialogoConfigGerais ? pFrmDialogoConfigGerais->VelocidadeMaximaEsteira : 0.0f,
                                      pFrmDialogoConfigGerais ? pFrmDialogoConfigGerais->InclinacaoMaximaEsteira : 0.0f};
        const int tipoRampa = pFrmProtocoloRampa != nullptr ? pFrmProtocoloRampa->TipoRampa : 0;
        const TAjusteEsteira ajuste = AjustaPelaInclinacao(g, tipoRampa, EstadoEsteira(), limites);
        VelocidadeDesejada = ajuste.Velocidade;
        InclinacaoDesejada = ajuste.Inclinacao;
        MostraEsteira();
    }
    TextoInclinacaoAoEntrar = pEditInclinacaoDesejada->text();
}
