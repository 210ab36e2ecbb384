// The monitor window's manual ergometer controls against the treadmill and cycle simulators in
// process on the test's virtual clock: the training edits (typed through their key filter, left
// with Enter), the +/- buttons with their repetition while held, the load-unit up-downs, and a
// text that is not a number going back to the value shown before.

#include "components/TNaxTimer.h"
#include "devices/TCicloergometro.h"
#include "devices/TEsteira.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "platform/timer/MessageWait.h"
#include "platform/timer/VirtualClock.h"
#include "platform/timer/WindowTimer.h"
#include "platform/ui/ModalResult.h"
#include "review/TCalculoVO2.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/support/Espera.h"
#include "tests/monitor/ErgometrosNaJanela.h"
#include "tests/monitor/JanelaFixture.h"
#include "tests/records/DataModuleFixture.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tools/sim/ClockDriver.h"
#include "tools/sim/CycleModel.h"
#include "tools/sim/InProcessSimulator.h"
#include "tools/sim/ScopedCatalog.h"
#include "tools/sim/TreadmillModel.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A window with a "KT - 16 km/h" treadmill (1.5 to 16 km/h, 0 to 26 %; the belt's code is
// fifteenths of km/h, the grade byte half per cents) on COM3 and a CG04 cycle ergometer (400 W,
// 4 kgfm) on COM5, both simulated in process and driven by the virtual clock from the test
// thread's event loop; the data module on a new database for the exception handler.
class ControlesManuais : public NovaBase, protected testemonitor::ErgometrosNaJanela {
protected:
    void SetUp() override
    {
        NovaBase::SetUp();
        if (HasFatalFailure())
            return;
        Modulo();
        configuracoes = &janela.Cria(pFrmDialogoConfigGerais);
        janela.Monta(relogio);

        Monta(QStringLiteral("esteira-manual"), 2, relogio, janela.get(), true);
        ASSERT_TRUE(LigaEsteira());
        ASSERT_TRUE(LigaCiclo());

        // The limits as the settings copy them from the ergometers.
        auto &c = *configuracoes;
        c.TipoErgometro = 0;
        c.UnidadeVelocidade = 1;
        c.VelocidadeMinimaEsteira = esteira->VelocidadeMinima();
        c.VelocidadeMaximaEsteira = esteira->VelocidadeMaxima();
        c.InclinacaoMaximaEsteira = esteira->InclinacaoMaxima();
        c.PotenciaMaximaCiclo = float(ciclo->PotenciaMaxima);
        c.TorqueMaximoCiclo = float(ciclo->TorqueMaximo);
    }
    void TearDown() override
    {
        Desmonta(janela.get());
        janela.Fecha();
        NovaBase::TearDown();
    }

    // Typed into the edit over its whole text, then Enter.
    static void Digita(QLineEdit *edit, const char *texto)
    {
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(texto));
        QTest::keyClick(edit, Qt::Key_Return);
    }

    platform::timer::VirtualClock relogio;
    testemonitor::Janela<> janela;
    TpFrmDialogoConfigGerais *configuracoes = nullptr;
};

// What is typed in the training edits: the display unit, the treadmill's limits, zero kept,
// the key filter; sent while the chronometer runs.
TEST_F(ControlesManuais, TheTrainingEditsClampConvertAndSendWhatIsTyped)
{
    const struct Caso {
        const char *nome;
        QLineEdit *TpJanelaMonitorECG::*edit;
        int unidade; // 0 mph, 1 km/h
        const char *digitado;
        float alvo; // km/h or %
        const char *mostrado;
    } casos[] = {
        {"6 mph", &TpJanelaMonitorECG::pEditVelocidade, 0, "6", 9.656064f, "6,0"},
        {"12 mph over the 16 km/h maximum", &TpJanelaMonitorECG::pEditVelocidade, 0, "12", 16.0f, "9,9"},
        {"zero stops the belt, not clamped", &TpJanelaMonitorECG::pEditVelocidade, 1, "0", 0.0f, "0,0"},
        {"under the minimum", &TpJanelaMonitorECG::pEditVelocidade, 1, "0.5", 1.5f, "1,5"},
        {"a point becomes the separator", &TpJanelaMonitorECG::pEditInclinacao, 1, "5.5", 5.5f, "5,5"},
        {"the minus key is dropped", &TpJanelaMonitorECG::pEditInclinacao, 1, "-7", 7.0f, "7,0"},
        {"over the maximum grade", &TpJanelaMonitorECG::pEditInclinacao, 1, "30", 26.0f, "26,0"},
    };
    janela->TimerCronometro->Habilitar();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        configuracoes->UnidadeVelocidade = c.unidade;
        QLineEdit *edit = janela.get()->*c.edit;
        Digita(edit, c.digitado);
        const bool velocidade = c.edit == &TpJanelaMonitorECG::pEditVelocidade;
        EXPECT_FLOAT_EQ(velocidade ? janela->VelocidadeAlvo : janela->InclinacaoAlvo, c.alvo);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.mostrado));
        EXPECT_FLOAT_EQ(velocidade ? esteira->VelocidadeDesejada() : esteira->InclinacaoDesejada(), c.alvo);
    }
    Passa(3000);
    EXPECT_NEAR(Belt().gradePct, 26.0, 1e-6);

    // A pasted negative grade becomes 0; with the chronometer stopped nothing is sent.
    janela->TimerCronometro->Desabilitar();
    janela->pEditInclinacao->setText(QStringLiteral("-3"));
    QTest::keyClick(janela->pEditInclinacao, Qt::Key_Return);
    EXPECT_EQ(janela->pEditInclinacao->text(), QStringLiteral("0,0"));
    EXPECT_FLOAT_EQ(janela->InclinacaoAlvo, 0.0f);
    EXPECT_FLOAT_EQ(esteira->InclinacaoDesejada(), 26.0f);
}

TEST_F(ControlesManuais, TextThatIsNotANumberInTheSpeedEditGivesItsValueBack)
{
    janela->TimerCronometro->Habilitar();
    Digita(janela->pEditVelocidade, "3");
    ASSERT_FLOAT_EQ(janela->VelocidadeAlvo, 3.0f);

    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect(QString::fromUtf8("3x não é um valor válido!"), QStringLiteral("Kinvex"), platform::ui::mrOk);
    Digita(janela->pEditVelocidade, "3x");
    EXPECT_EQ(caixas.Shown().size(), 1u);
    EXPECT_EQ(janela->pEditVelocidade->text(), QStringLiteral("3,0"));
    EXPECT_FLOAT_EQ(janela->VelocidadeAlvo, 3.0f);
    EXPECT_FLOAT_EQ(esteira->VelocidadeDesejada(), 3.0f);

    // A click selects the whole text, ready to be typed over.
    QTest::mouseClick(janela->pEditVelocidade, Qt::LeftButton);
    EXPECT_EQ(janela->pEditVelocidade->selectedText(), QStringLiteral("3,0"));
}

// The treadmill's +/- buttons step the set-points and switch each other on and off.
TEST_F(ControlesManuais, TheTreadmillButtonsStepWithinTheLimitsAndStopTheBeltUnderAStepOverTheMinimum)
{
    esteira->AlteraVelocidade(1.55f);
    Passa(5000); // the belt follows a code per command period
    ASSERT_GT(Belt().speedKmh, 1.5);
    janela->pBitBtnReduzVelocidade->setEnabled(true);
    janela->pBitBtnAumentaVelocidade->setEnabled(false);
    QTest::mouseClick(janela->pBitBtnReduzVelocidade, Qt::LeftButton);
    EXPECT_FLOAT_EQ(esteira->VelocidadeDesejada(), 0.0f); // 0.05 over the minimum is not a step
    EXPECT_FLOAT_EQ(janela->VelocidadeManual, 0.0f);
    EXPECT_FALSE(janela->pBitBtnReduzVelocidade->isEnabled());
    EXPECT_TRUE(janela->pBitBtnAumentaVelocidade->isEnabled());
    Passa(5000);
    EXPECT_EQ(Belt().speedKmh, 0.0);

    // From a stopped belt "+" starts at the minimum.
    QTest::mouseClick(janela->pBitBtnAumentaVelocidade, Qt::LeftButton);
    QTest::mouseClick(janela->pBitBtnAumentaVelocidade, Qt::LeftButton);
    EXPECT_FLOAT_EQ(esteira->VelocidadeDesejada(), 1.6f);
    EXPECT_TRUE(janela->pBitBtnReduzVelocidade->isEnabled());
    esteira->AlteraVelocidade(15.95f);
    QTest::mouseClick(janela->pBitBtnAumentaVelocidade, Qt::LeftButton);
    EXPECT_FLOAT_EQ(esteira->VelocidadeDesejada(), 16.0f);
    EXPECT_FALSE(janela->pBitBtnAumentaVelocidade->isEnabled());

    QTest::mouseClick(janela->pBitBtnReduzElevacao, Qt::LeftButton); // at 0 %
    EXPECT_FLOAT_EQ(esteira->InclinacaoDesejada(), 0.0f);
    EXPECT_FALSE(janela->pBitBtnReduzElevacao->isEnabled());
    Passa(500);
    EXPECT_EQ(Belt().gradeByte, 0);
}

// Holding "grade +": the first repeat 400 ms after the press, then one every 200 ms, until the
// maximum stops it; the next hold waits 500 ms for its first repeat, and the release adds one
// step. (Virtual time; a tick is handled when the window thread gets to it, hence the ranges.)
TEST_F(ControlesManuais, HoldingAButtonRepeatsItsStepUntilTheLimit)
{
    esteira->AlteraInclinacao(24.0f);
    QToolButton *mais = janela->pBitBtnAumentaElevacao, *menos = janela->pBitBtnReduzElevacao;
    // The time of each step and the grade after it, from the treadmill's own log.
    std::vector<std::pair<std::int64_t, float>> passos;
    float ultimo = esteira->InclinacaoDesejada();
    QTimer observador;
    QObject::connect(&observador, &QTimer::timeout, [&] {
        if (esteira->InclinacaoDesejada() != ultimo)
            passos.emplace_back(relogio.nowMs(), ultimo = esteira->InclinacaoDesejada());
    });
    observador.start(0);

    std::int64_t antes = relogio.nowMs();
    QTest::mousePress(mais, Qt::LeftButton);
    Passa(2000);
    ASSERT_EQ(passos.size(), 4u);
    for (std::size_t i = 0; i < passos.size(); ++i) {
        SCOPED_TRACE(i);
        const std::int64_t intervalo = passos[i].first - antes;
        EXPECT_GE(intervalo, i == 0 ? 400 : 200);
        EXPECT_LT(intervalo, i == 0 ? 450 : 250);
        EXPECT_FLOAT_EQ(passos[i].second, 24.5f + 0.5f * float(i));
        antes = passos[i].first;
    }
    EXPECT_FALSE(mais->isEnabled()); // at the maximum
    EXPECT_FALSE(janela->TimerBotaoControleEsteira->Enabled());
    EXPECT_EQ(janela->TimerBotaoControleEsteira->Interval(), 500);
    QTest::mouseRelease(mais, Qt::LeftButton);
    EXPECT_FLOAT_EQ(esteira->InclinacaoDesejada(), 26.0f);

    passos.clear();
    ultimo = esteira->InclinacaoDesejada(); // the release's step is not one of the next hold's
    ASSERT_TRUE(menos->isEnabled());
    antes = relogio.nowMs();
    QTest::mousePress(menos, Qt::LeftButton);
    Passa(550);
    // The clock may run on past 550 ms before the wait returns on a loaded machine: later repeats
    // are allowed, the first one's time is not.
    ASSERT_GE(passos.size(), 1u);
    EXPECT_GE(passos[0].first - antes, 500);
    EXPECT_FLOAT_EQ(passos[0].second, 25.5f);
    const std::size_t segurando = passos.size();
    const float soltando = esteira->InclinacaoDesejada();
    QTest::mouseRelease(menos, Qt::LeftButton); // its own click
    Passa(10);
    EXPECT_EQ(passos.size(), segurando + 1);
    EXPECT_FLOAT_EQ(esteira->InclinacaoDesejada(), soltando - 0.5f);
    EXPECT_TRUE(mais->isEnabled());
    Passa(1000);
    EXPECT_EQ(passos.size(), segurando + 1);
    EXPECT_EQ(Belt().gradeByte, int(std::lround(2 * esteira->InclinacaoDesejada())));
}

// The load unit switch re-sends the present effort in the other unit, chronometer stopped or
// not; the typed training load; the cycle's +/- buttons step the load up to the maximum.
TEST_F(ControlesManuais, TheLoadUnitSwitchAndTheLoadButtonsCommandTheCycle)
{
    configuracoes->TipoErgometro = 1;
    ASSERT_FALSE(janela->TimerCronometro->Habilitado());
    ASSERT_EQ(ciclo->AjustaCarga(100, 0), 1);
    janela->VelocidadeOuCarga = 100;
    Passa(2500); // the cadence, 60 rpm: its frame read by the cycle's thread, late on a loaded machine
    ASSERT_TRUE(testsupport::EsperaAte([&] { return ciclo->Cadencia == 60; })) << ciclo->Cadencia;

    janela->pUpDownUnidadeCargaManual->stepUp(); // W to kgfm
    EXPECT_EQ(janela->UnidadeDeCarga, 1);
    Passa(100);
    EXPECT_EQ(Carga(), std::make_pair(true, 162)); // 100 W at 60 rpm
    EXPECT_NEAR(janela->VelocidadeAlvo, 1.62f, 0.005f); // the torque of 100 W at 60 rpm
    EXPECT_EQ(janela->pEditVelocidade->text(), QStringLiteral("1,62"));
    EXPECT_EQ(janela->pPanelCargaManual->text(), QStringLiteral("1,62 kgfm"));
    EXPECT_EQ(janela->pGroupBoxCargaManual->title(), QStringLiteral("Torque"));
    EXPECT_EQ(janela->pLabelVelocidadeTreino->text(), QStringLiteral("Torque"));
    EXPECT_EQ(janela->pUnidadeVelocidadeTreino->text(), QStringLiteral("Kgfm"));
    EXPECT_EQ(janela->pUpDownUnidadeDeCarga->value(), 1);

    janela->pUpDownUnidadeDeCarga->stepDown(); // back to W, from the training page
    EXPECT_EQ(janela->UnidadeDeCarga, 0);
    Passa(100);
    EXPECT_FALSE(Carga().first);
    EXPECT_NEAR(Carga().second, 100, 1);
    EXPECT_EQ(janela->pGroupBoxCargaManual->title(), QStringLiteral("Carga"));
    EXPECT_EQ(janela->pUnidadeVelocidadeTreino->text(), QStringLiteral("W"));
    EXPECT_EQ(janela->pUpDownUnidadeCargaManual->value(), 0);

    // The training load typed: clamped to the ergometer's maximum, sent while the chronometer runs.
    janela->TimerCronometro->Habilitar();
    Digita(janela->pEditVelocidade, "450");
    EXPECT_EQ(janela->pEditVelocidade->text(), QStringLiteral("400"));
    EXPECT_FLOAT_EQ(janela->VelocidadeAlvo, 400.0f);
    Passa(100);
    EXPECT_EQ(Carga(), std::make_pair(false, 400));
    janela->UnidadeDeCarga = 1;
    Digita(janela->pEditVelocidade, "2.5");
    EXPECT_EQ(janela->pEditVelocidade->text(), QStringLiteral("2,50"));
    Passa(100);
    EXPECT_EQ(Carga(), std::make_pair(true, 250));
    janela->TimerCronometro->Desabilitar();
    janela->UnidadeDeCarga = 0;

    ASSERT_EQ(ciclo->AjustaCarga(399, 0), 1);
    janela->VelocidadeOuCarga = 399;
    QTest::mouseClick(janela->pBotaoAumentaCarga, Qt::LeftButton);
    EXPECT_FALSE(janela->pBotaoAumentaCarga->isEnabled());
    EXPECT_EQ(janela->pPanelCargaManual->text(), QStringLiteral("400 W"));
    QTest::mouseClick(janela->pBotaoDiminuiCarga, Qt::LeftButton);
    EXPECT_TRUE(janela->pBotaoAumentaCarga->isEnabled());
    EXPECT_EQ(janela->pPanelCargaManual->text(), QStringLiteral("399 W"));
    Passa(100);
    EXPECT_EQ(Carga(), std::make_pair(false, 399));
}

// A cycle exam in exercise at 100 W and 60 rpm (ACSM Guidelines 2000 for 70 kg: 22.43): the user
// switches the load to kgf·m mid-stage. The live VO2 and what a record stores (the estimate of
// the values read now, VO2DoMomento) stay those of the effort, each load read in the unit in
// force when it was read, whatever the unit of the exam's protocol.
TEST_F(ControlesManuais, TheEstimatedVO2StaysWhenTheLoadUnitIsSwitchedMidStage)
{
    auto &m = Modulo();
    ASSERT_TRUE(m.pDatabaseKinvex.Connected());
    m.pClientDataSetPacientes.Open();
    m.pClientDataSetExames.Open();
    m.AbreTabelasDoExame();
    m.pClientDataSetExames.Append();
    m.pClientDataSetExames.FieldByName("NumeroExame").SetAsInteger(1);
    m.pClientDataSetExames.FieldByName("TipoExame").SetAsString("ERGOMETRIA");
    m.pClientDataSetExames.Post();
    auto &g = m.pClientDataSetErgometrias;
    g.Append();
    g.FieldByName("Ergometro").SetAsString("Bicicleta");
    g.FieldByName("TipoProtocolo").SetAsString(QString::fromUtf8("Estágios"));
    g.FieldByName("Protocolo").SetAsString("Astrand"); // a protocol in W
    g.FieldByName("Peso").SetAsFloat(70);
    g.Post();
    janela->FormCreate();
    janela.AoFechar(testemonitor::LiberaObjetosDoExame);
    ASSERT_NE(pCalculoVO2, nullptr);
    configuracoes->TipoErgometro = 1;
    configuracoes->ControleAutomaticoCiclo = true;
    configuracoes->FormulaVO2Cicloergometro = 2;
    ASSERT_EQ(ciclo->AjustaCarga(100, 0), 1);
    janela->VelocidadeOuCarga = 100;
    janela->Fase = 30;
    Passa(2500); // the cadence, 60 rpm: its frame read by the cycle's thread, late on a loaded machine
    ASSERT_TRUE(testsupport::EsperaAte([&] { return ciclo->Cadencia == 60; })) << ciclo->Cadencia;

    const auto vo2DoMomento = [this] {
        float carga = 0, cadencia = 0;
        janela->ValoresErgometro(carga, cadencia);
        return janela->VO2DoMomento(carga, cadencia);
    };
    janela->AtualizaVO2METDP(0);
    EXPECT_EQ(janela->pPanelVO2->text(), QStringLiteral("22,43"));
    EXPECT_EQ(janela->pPanelMET->text(), QStringLiteral("6,41"));
    EXPECT_NEAR(vo2DoMomento(), 22.43f, 0.01f);

    janela->pUpDownUnidadeCargaManual->stepUp(); // W to kgfm
    ASSERT_EQ(janela->UnidadeDeCarga, 1);
    Passa(2500);
    float torque = 0, cadencia = 0;
    // The torque frame, read by the cycle's thread (late on a loaded machine).
    testsupport::EsperaAte([&] {
        janela->ValoresErgometro(torque, cadencia);
        return torque == 1.62f;
    });
    // The load now read in kgf·m: the ergometer takes torques in hundredths, so the effort is
    // 1.62 kgf·m at 60 rpm, 99.82 W (22.40), where read as watts it would give 7.25 and as N·m
    // 7.26.
    EXPECT_FLOAT_EQ(torque, 1.62f);
    janela->AtualizaVO2METDP(0);
    EXPECT_EQ(janela->pPanelVO2->text(), QStringLiteral("22,40"));
    EXPECT_EQ(janela->pPanelMET->text(), QStringLiteral("6,40"));
    EXPECT_NEAR(vo2DoMomento(), 22.43f, 0.05f);
}

} // namespace
