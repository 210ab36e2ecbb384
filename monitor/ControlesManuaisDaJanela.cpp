// The main window's manual ergometer controls: the training page's two edits (speed or load,
// grade) and its load-unit up-down, the treadmill's and the cycle's +/- buttons of the manual
// pages with their repetition while held, and the cycle manual page's unit up-down.

#include "monitor/TpJanelaMonitorECG.h"

#include "devices/TCicloergometro.h"
#include "devices/TEsteira.h"
#include "components/TNaxTimer.h"
#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "platform/timer/WindowTimer.h"
#include "records/DataModuleKinvexFirebird.h"
#include "settings/EntradaNumerica.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

#include <cmath>

extern TpDataModuleKinvexFirebird *pDataModuleKinvexFirebird;

using platform::text::FormatFloat;
using platform::text::LoadStr;
using platform::text::StrToFloat;

namespace {

constexpr float KmhPorMilha = 1.609344f;
constexpr float MilhasPorKmh = 0.621371192f;
constexpr float PassoVelocidade = 0.1f;  // km/h
constexpr float PassoInclinacao = 0.5f;  // %
constexpr float FolgaVelocidade = 0.099f; // below a step, within rounding
constexpr int PrimeiraRepeticaoMs = 400;  // the first hold of the run
constexpr int RepeticaoSeguinteMs = 500;  // the first repeat of later holds
constexpr int RepeticaoMs = 200;

// The value shown before an edit's new text is converted, for the exception handler.
void GuardaTextoAnterior(const QString &texto)
{
    if (pDataModuleKinvexFirebird != nullptr)
        pDataModuleKinvexFirebird->TextoAnteriorEdicao = texto;
}

// A click on a training edit selects its whole text.
class SelecionaAoClicar final : public QObject {
public:
    explicit SelecionaAoClicar(QLineEdit *edit) : QObject(edit), edit_(edit) { edit->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonRelease)
            edit_->selectAll();
        return false;
    }

private:
    QLineEdit *edit_;
};

// Mouse down and up of a +/- button, for its repetition.
class RepeteEnquantoPressionado final : public QObject {
public:
    RepeteEnquantoPressionado(TpJanelaMonitorECG &janela, QToolButton *botao) : QObject(botao), j_(janela), botao_(botao)
    {
        botao->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton)
            j_.pBitBtnControleEsteiraMouseDown(botao_);
        else if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton)
            j_.pBitBtnControleEsteiraMouseUp();
        return false;
    }

private:
    TpJanelaMonitorECG &j_;
    QToolButton *botao_;
};

} // namespace

void TpJanelaMonitorECG::LigaControlesManuais()
{
    for (QLineEdit *e : {pEditVelocidade, pEditInclinacao}) {
        e->setMaxLength(5);
        new SelecionaAoClicar(e);
    }
    // Enter and leaving run the exit steps; "." and "," become the decimal separator, "-" is
    // dropped.
    new TEntradaNumerica(pEditVelocidade, [this] { pEditVelocidadeExit(); });
    new TEntradaNumerica(pEditInclinacao, [this] { pEditInclinacaoExit(); });

    for (QSpinBox *s : {pUpDownUnidadeDeCarga, pUpDownUnidadeCargaManual})
        connect(s, &QSpinBox::valueChanged, this, [this](int unidade) { pUpDownUnidadeDeCargaClick(unidade); });

    const std::pair<QToolButton *, void (TpJanelaMonitorECG::*)()> botoes[] = {
        {pBitBtnAumentaVelocidade, &TpJanelaMonitorECG::pBitBtnAumentaVelocidadeClick},
        {pBitBtnReduzVelocidade, &TpJanelaMonitorECG::pBitBtnReduzVelocidadeClick},
        {pBitBtnAumentaElevacao, &TpJanelaMonitorECG::pBitBtnAumentaElevacaoClick},
        {pBitBtnReduzElevacao, &TpJanelaMonitorECG::pBitBtnReduzElevacaoClick},
        {pBotaoAumentaCarga, &TpJanelaMonitorECG::pBotaoAumentaCargaClick},
        {pBotaoDiminuiCarga, &TpJanelaMonitorECG::pBotaoDiminuiCargaClick},
    };
    for (const auto &[botao, clique] : botoes) {
        connect(botao, &QToolButton::clicked, this, [this, clique = clique] { (this->*clique)(); });
        new RepeteEnquantoPressionado(*this, botao);
    }
    TimerBotaoControleEsteira = new platform::timer::WindowTimer(this, relogio_);
    TimerBotaoControleEsteira->SetInterval(PrimeiraRepeticaoMs);
    TimerBotaoControleEsteira->SetOnTimer([this] { TimerBotaoControleEsteiraTimer(); });
}

// ---- The training edits ----

void TpJanelaMonitorECG::pEditVelocidadeExit()
{
    TpFrmDialogoConfigGerais *cfg = pFrmDialogoConfigGerais;
    if (cfg == nullptr)
        return;
    const bool correndo = TimerCronometro != nullptr && TimerCronometro->Habilitado();
    if (cfg->TipoErgometro == 0) {
        const bool mph = cfg->UnidadeVelocidade == 0;
        const QString formato = QStringLiteral("#0.0");
        GuardaTextoAnterior(FormatFloat(formato, mph ? VelocidadeAlvo * MilhasPorKmh : VelocidadeAlvo));
        float v = float(StrToFloat(pEditVelocidade->text()));
        if (mph)
            v *= KmhPorMilha;
        // Zero stops the belt and is not clamped.
        if (std::fabs(v) > 0.001f) {
            if (v < cfg->VelocidadeMinimaEsteira)
                v = cfg->VelocidadeMinimaEsteira;
            if (v > cfg->VelocidadeMaximaEsteira)
                v = cfg->VelocidadeMaximaEsteira;
        }
        pEditVelocidade->setText(FormatFloat(formato, mph ? v * MilhasPorKmh : v));
        VelocidadeAlvo = v;
        if (correndo && Esteira != nullptr) {
            Esteira->AlteraVelocidade(v);
            AtualizaPainelEsteira(false, false, false, false, false);
        }
        return;
    }
    float v;
    if (UnidadeDeCarga > 0) {
        GuardaTextoAnterior(FormatFloat(QStringLiteral("0.00"), VelocidadeAlvo));
        v = float(StrToFloat(pEditVelocidade->text()));
        v = std::min(std::max(v, 0.0f), cfg->TorqueMaximoCiclo);
        pEditVelocidade->setText(FormatFloat(QStringLiteral("#0.00"), v));
    } else {
        GuardaTextoAnterior(FormatFloat(QStringLiteral("###0"), VelocidadeAlvo));
        v = float(StrToFloat(pEditVelocidade->text()));
        v = std::min(std::max(v, 0.0f), cfg->PotenciaMaximaCiclo);
        pEditVelocidade->setText(FormatFloat(QStringLiteral("0"), v));
    }
    VelocidadeAlvo = v;
    if (correndo && Cicloergometro != nullptr) {
        Cicloergometro->AjustaCarga(v, UnidadeDeCarga);
        AtualizaPainelCiclo();
    }
}

void TpJanelaMonitorECG::pEditInclinacaoExit()
{
    TpFrmDialogoConfigGerais *cfg = pFrmDialogoConfigGerais;
    if (cfg == nullptr || cfg->TipoErgometro != 0)
        return; // the cycle's cadence is only shown
    const QString formato = QStringLiteral("#0.0");
    GuardaTextoAnterior(FormatFloat(formato, InclinacaoAlvo));
    float g = float(StrToFloat(pEditInclinacao->text()));
    if (std::fabs(g) > 0.001f) {
        if (g < 0)
            g = 0;
        if (g > cfg->InclinacaoMaximaEsteira)
            g = cfg->InclinacaoMaximaEsteira;
    }
    InclinacaoAlvo = g;
    pEditInclinacao->setText(FormatFloat(formato, g));
    if (TimerCronometro != nullptr && TimerCronometro->Habilitado() && Esteira != nullptr) {
        Esteira->AlteraInclinacao(g);
        AtualizaPainelEsteira(false, false, false, false, false);
    }
}

// ---- The load unit ----

void TpJanelaMonitorECG::pUpDownUnidadeDeCargaClick(int unidade)
{
    const auto alinha = [this] {
        for (QSpinBox *s : {pUpDownUnidadeDeCarga, pUpDownUnidadeCargaManual}) {
            const QSignalBlocker bloqueio(s);
            s->setValue(UnidadeDeCarga);
        }
    };
    if ((unidade > 0) == (UnidadeDeCarga > 0) || Cicloergometro == nullptr) {
        alinha();
        return;
    }
    TCicloergometro &c = *Cicloergometro;
    if (unidade == 0) {
        // Down while in kgfm: the same effort as a power.
        UnidadeDeCarga = 0;
        const float potencia = float(c.Potencia);
        c.AjustaCarga(potencia, 0);
        VelocidadeOuCarga = VelocidadeAlvo = potencia;
        pEditVelocidade->setText(FormatFloat(QStringLiteral("0"), potencia));
        pPanelCargaManual->setText(pEditVelocidade->text() + QStringLiteral(" W"));
        pGroupBoxCargaManual->setTitle(LoadStr(43237));
        pLabelVelocidadeTreino->setText(LoadStr(43237));
        pUnidadeVelocidadeTreino->setText(QStringLiteral("W"));
    } else {
        // Up while in W: the same effort as a torque.
        UnidadeDeCarga = 1;
        const float torque = float(c.Torque);
        c.AjustaCarga(torque, 1);
        VelocidadeOuCarga = VelocidadeAlvo = torque;
        pEditVelocidade->setText(FormatFloat(QStringLiteral("0.00"), torque));
        pPanelCargaManual->setText(pEditVelocidade->text() + QStringLiteral(" kgfm"));
        pGroupBoxCargaManual->setTitle(LoadStr(43238));
        pLabelVelocidadeTreino->setText(LoadStr(43238));
        pUnidadeVelocidadeTreino->setText(QStringLiteral("Kgfm"));
    }
    alinha();
}

// ---- The treadmill's +/- buttons ----
// The values read are the treadmill's set-points after the command (clamped to its limits).

void TpJanelaMonitorECG::pBitBtnAumentaVelocidadeClick()
{
    if (Esteira == nullptr)
        return;
    Esteira->AlteraVelocidade(Esteira->VelocidadeDesejada() + PassoVelocidade);
    pBitBtnReduzVelocidade->setEnabled(true);
    VelocidadeManual = Esteira->VelocidadeDesejada();
    if (Esteira->VelocidadeMaxima() - VelocidadeManual < FolgaVelocidade) {
        pBitBtnAumentaVelocidade->setEnabled(false);
        ParaRepeticao();
    }
    AtualizaPainelEsteira(true, false, false, false, false);
}

void TpJanelaMonitorECG::pBitBtnReduzVelocidadeClick()
{
    if (Esteira == nullptr)
        return;
    const float v = Esteira->VelocidadeDesejada();
    // A gap to the minimum smaller than a step stops the belt.
    Esteira->AlteraVelocidade(v - Esteira->VelocidadeMinima() > FolgaVelocidade ? v - PassoVelocidade : 0.0f);
    pBitBtnAumentaVelocidade->setEnabled(true);
    VelocidadeManual = Esteira->VelocidadeDesejada();
    if (VelocidadeManual == 0) {
        pBitBtnReduzVelocidade->setEnabled(false);
        ParaRepeticao();
    }
    AtualizaPainelEsteira(true, false, false, false, false);
}

void TpJanelaMonitorECG::pBitBtnAumentaElevacaoClick()
{
    if (Esteira == nullptr)
        return;
    Esteira->AlteraInclinacao(Esteira->InclinacaoDesejada() + PassoInclinacao);
    pBitBtnReduzElevacao->setEnabled(true);
    InclinacaoManual = Esteira->InclinacaoDesejada();
    if (Esteira->InclinacaoMaxima() - InclinacaoManual < PassoInclinacao) {
        pBitBtnAumentaElevacao->setEnabled(false);
        ParaRepeticao();
    }
    AtualizaPainelEsteira(true, false, false, false, false);
}

void TpJanelaMonitorECG::pBitBtnReduzElevacaoClick()
{
    if (Esteira == nullptr)
        return;
    Esteira->AlteraInclinacao(Esteira->InclinacaoDesejada() - PassoInclinacao);
    pBitBtnAumentaElevacao->setEnabled(true);
    InclinacaoManual = Esteira->InclinacaoDesejada();
    if (InclinacaoManual - Esteira->InclinacaoMinima() < PassoInclinacao) {
        pBitBtnReduzElevacao->setEnabled(false);
        ParaRepeticao();
    }
    AtualizaPainelEsteira(true, false, false, false, false);
}

// ---- The cycle's +/- buttons ----

void TpJanelaMonitorECG::pBotaoAumentaCargaClick()
{
    if (Cicloergometro == nullptr)
        return;
    TCicloergometro &c = *Cicloergometro;
    pBotaoDiminuiCarga->setEnabled(true);
    c.IncrementaCarga();
    if (UnidadeDeCarga > 0) {
        const float passo = float(c.PassoTorque), maximo = float(c.TorqueMaximo);
        VelocidadeOuCarga += passo;
        if (maximo - VelocidadeOuCarga < passo) {
            VelocidadeOuCarga = maximo;
            pBotaoAumentaCarga->setEnabled(false);
        }
        pPanelCargaManual->setText(FormatFloat(QStringLiteral("0.00"), VelocidadeOuCarga) + QStringLiteral(" kgfm"));
    } else {
        if (float(c.PotenciaMaxima) > VelocidadeOuCarga)
            VelocidadeOuCarga += float(c.PassoPotencia);
        if (c.PotenciaMaxima - c.Potencia < c.PassoPotencia)
            pBotaoAumentaCarga->setEnabled(false);
        pPanelCargaManual->setText(FormatFloat(QStringLiteral("0"), c.Potencia) + QStringLiteral(" W"));
    }
}

void TpJanelaMonitorECG::pBotaoDiminuiCargaClick()
{
    if (Cicloergometro == nullptr)
        return;
    TCicloergometro &c = *Cicloergometro;
    pBotaoAumentaCarga->setEnabled(true);
    c.DecrementaCarga();
    if (UnidadeDeCarga > 0) {
        const float passo = float(c.PassoTorque);
        if (VelocidadeOuCarga > 0)
            VelocidadeOuCarga -= passo;
        if (VelocidadeOuCarga < passo) {
            VelocidadeOuCarga = 0;
            pBotaoDiminuiCarga->setEnabled(false);
        }
        pPanelCargaManual->setText(FormatFloat(QStringLiteral("0.00"), VelocidadeOuCarga) + QStringLiteral(" kgfm"));
    } else {
        if (VelocidadeOuCarga > 0)
            VelocidadeOuCarga -= float(c.PassoPotencia);
        if (c.Potencia < c.PassoPotencia) {
            VelocidadeOuCarga = 0;
            pBotaoDiminuiCarga->setEnabled(false);
        }
        pPanelCargaManual->setText(FormatFloat(QStringLiteral("0"), c.Potencia) + QStringLiteral(" W"));
    }
}

// ---- Repetition while a button is held ----

void TpJanelaMonitorECG::pBitBtnControleEsteiraMouseDown(QWidget *botao)
{
    BotaoRepeticao = botao;
    TimerBotaoControleEsteira->SetEnabled(true);
}

void TpJanelaMonitorECG::pBitBtnControleEsteiraMouseUp()
{
    ParaRepeticao();
}

void TpJanelaMonitorECG::ParaRepeticao()
{
    TimerBotaoControleEsteira->SetEnabled(false);
    TimerBotaoControleEsteira->SetInterval(RepeticaoSeguinteMs);
}

void TpJanelaMonitorECG::TimerBotaoControleEsteiraTimer()
{
    // A button disabled while held gets no release: its repetition ends here.
    auto *botao = qobject_cast<QToolButton *>(BotaoRepeticao);
    if (botao == nullptr || !botao->isEnabled()) {
        ParaRepeticao();
        return;
    }
    TimerBotaoControleEsteira->SetInterval(RepeticaoMs);
    // The held button's click handler (the button stays down: its release clicks once more).
    if (botao == pBitBtnAumentaVelocidade)
        pBitBtnAumentaVelocidadeClick();
    else if (botao == pBitBtnReduzVelocidade)
        pBitBtnReduzVelocidadeClick();
    else if (botao == pBitBtnAumentaElevacao)
        pBitBtnAumentaElevacaoClick();
    else if (botao == pBitBtnReduzElevacao)
        pBitBtnReduzElevacaoClick();
    else if (botao == pBotaoAumentaCarga)
        pBotaoAumentaCargaClick();
    else if (botao == pBotaoDiminuiCarga)
        pBotaoDiminuiCargaClick();
}
