// The ramp protocol dialog as the exam monitor window uses it: the opening from the exam's
// protocol stage, the entries with their checks and conversion errors, the test time, the
// cycle ergometer's load and target VO2, and OK restarting the held clocks.

#include "RampaTeste.h"

#include "platform/ui/ModalResult.h"
#include "settings/ControlesConfiguracao.h"
#include "settings/TpFrmProtocoloRampa.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using namespace rampateste;
using platform::text::StrId;
using platform::ui::mrOk;

namespace {

class ProtocoloRampa : public AmbienteRampa {
protected:
    // Shows the dialog as the monitor does when exercise starts from pre-exercise.
    void Abre()
    {
        d.VelocidadeInicial = -1;
        d.CargaInicial = -1;
        Ativa(d);
    }
    TpFrmProtocoloRampa d;
};

TEST_F(ProtocoloRampa, TreadmillOpeningTakesTheStageAndFitsThePredictedVO2)
{
    Exame(70, "km/h", 3.0, 0, "10:00");
    monitor.vo2Previsto = 30;
    configuracoes->pGroupBoxCronoEstagios->SetItemIndex(1); // the stage clock counts down
    Abre();
    EXPECT_FLOAT_EQ(d.Peso, 70);
    EXPECT_EQ(monitor.calculosVO2, 1);
    EXPECT_EQ(d.pEditVO2Previsto->text(), "30,00");
    EXPECT_EQ(d.TempoTeste, 600);
    EXPECT_EQ(monitor.tempoCronoEstagios, 600);
    EXPECT_EQ(d.pMaskEditTempoTeste->text(), "10:00");
    EXPECT_FLOAT_EQ(d.VelocidadeInicial, 3.0f);
    EXPECT_EQ(d.TipoRampa, 0);
    EXPECT_EQ(d.pRadioGroupTipoRampa->ItemIndex(), 0);
    // Walking: 6 km/h at the grade of 30 ml/kg/min.
    EXPECT_FLOAT_EQ(d.VelocidadeFinal, 6.0f);
    EXPECT_NEAR(d.InclinacaoFinal, (30 - 3.5f - 1.667f * 6) / (0.3f * 6), 1e-4);
    EXPECT_NEAR(d.VO2Alvo, 30, 1e-4);
    EXPECT_EQ(d.RampaVelocidadeAtiva, 30);
    EXPECT_EQ(d.RampaInclinacaoAtiva, 18);
    EXPECT_FLOAT_EQ(d.IntervaloVelocidade, 20);
    EXPECT_EQ(d.pGroupBoxVelocidade->title(), "Velocidade");
    EXPECT_EQ(d.pLabelUnidadeRazaoVelocidade->text(), "km/h/min");
    EXPECT_TRUE(d.pGroupBoxCadencia->isHidden());
    EXPECT_FALSE(d.pGroupBoxInclinacao->isHidden());
    EXPECT_EQ(d.pEditVelInicial->text(), "3,0");
    EXPECT_EQ(d.pEditVelFinal->text(), "6,0");
    EXPECT_EQ(d.pEditRazaoVel->text(), "0,30");
    EXPECT_EQ(d.pEditVO2Calculado->text(), "30,00");
    testsupport::saveWidgetPng(d, QStringLiteral("ramp-treadmill-kmh"));

    // Running from 6 km/h; entered from training the start values are the monitor's.
    d.close();
    d.VelocidadeInicial = 8;
    d.InclinacaoInicial = 1;
    Ativa(d);
    EXPECT_EQ(d.TipoRampa, 1);
    EXPECT_EQ(d.pRadioGroupTipoRampa->ItemIndex(), 1);
    EXPECT_FLOAT_EQ(d.VelocidadeInicial, 8);
}

TEST_F(ProtocoloRampa, MilesPerHourAreShownAndTypedButHeldInKmh)
{
    configuracoes->UnidadeVelocidade = 0;
    Exame(70, "mph", 2.0, 0, "08:00");
    monitor.vo2Previsto = 30;
    Abre();
    EXPECT_EQ(monitor.tempoCronoEstagios, 0); // the stage clock counts up
    EXPECT_FLOAT_EQ(d.VelocidadeInicial, 2.0f * 1.609344f);
    EXPECT_EQ(d.pLabelUnidadeVelocidadeInicial->text(), "mph");
    EXPECT_EQ(d.pEditVelInicial->text(), "2,0");
    EXPECT_EQ(d.pEditVelFinal->text(), "3,7"); // 6 km/h
    testsupport::saveWidgetPng(d, QStringLiteral("ramp-treadmill-mph"));

    Digita(d.pEditVelFinal, "4");
    EXPECT_FLOAT_EQ(d.VelocidadeFinal, 4 * 1.609344f);
    Digita(d.pEditVelFinal, "3.7");
    EXPECT_NEAR(d.VelocidadeFinal, 5.954573f, 1e-5);
    EXPECT_NEAR(d.VO2Alvo, 1.667f * d.VelocidadeFinal + 0.3f * d.VelocidadeFinal * d.InclinacaoFinal + 3.5f, 1e-4);
    EXPECT_EQ(d.pEditVelFinal->text(), "3,7");
}

TEST_F(ProtocoloRampa, EntriesTakeEitherDecimalMarkAndRefuseOutOfRangeOrUnchangedValues)
{
    Exame(70, "km/h", 3.0, 0, "10:00");
    monitor.vo2Previsto = 30;
    Abre();
    for (const char *texto : {"4,5", "4.5", "-4,5"}) {
        d.InclinacaoInicial = 0;
        Digita(d.pEditInclinacaoInicial, texto);
        EXPECT_FLOAT_EQ(d.InclinacaoInicial, 4.5f) << texto;
        EXPECT_EQ(d.pEditInclinacaoInicial->text(), "4,5") << texto;
    }
    const float fim = d.VelocidadeFinal;
    Digita(d.pEditVelFinal, "16,1"); // above the treadmill's maximum
    EXPECT_FLOAT_EQ(d.VelocidadeFinal, fim);
    EXPECT_EQ(d.pEditVelFinal->text(), "6,0");
    Digita(d.pEditVelFinal, "6,05"); // less than the minimum change
    EXPECT_FLOAT_EQ(d.VelocidadeFinal, fim);
    Digita(d.pEditVelInicial, "6,5"); // above the end speed
    EXPECT_FLOAT_EQ(d.VelocidadeInicial, 3.0f);
    EXPECT_EQ(d.pEditVelInicial->text(), "3,0");
    Digita(d.pEditVelFinal, "9");
    EXPECT_FLOAT_EQ(d.VelocidadeFinal, 9);
    EXPECT_EQ(d.RampaVelocidadeAtiva, 60);
    EXPECT_EQ(d.pEditRazaoVel->text(), "0,60");

    // A new target VO2 fits the ramp again; one within 0.0099 is left as typed.
    Digita(d.pEditVO2Calculado, "35");
    EXPECT_NEAR(d.VO2Alvo, 35, 1e-3);
    const float inclinacao = d.InclinacaoFinal;
    Digita(d.pEditVO2Calculado, "35,005");
    EXPECT_EQ(d.pEditVO2Calculado->text(), "35,005");
    EXPECT_FLOAT_EQ(d.InclinacaoFinal, inclinacao);

    d.pRadioGroupTipoRampa->SetItemIndex(1); // running: the VO2 of the same end values
    EXPECT_NEAR(d.VO2Alvo, 3.333f * d.VelocidadeFinal + 0.15f * d.VelocidadeFinal * d.InclinacaoFinal + 3.5f, 1e-4);
}

TEST_F(ProtocoloRampa, TextThatIsNotANumberIsReportedAndTheEditGetsThePreviousText)
{
    Exame(70, "km/h", 3.0, 0, "10:00");
    monitor.vo2Previsto = 30;
    Abre();
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect(QString::fromUtf8("4x não é um valor válido!"), "Kinvex", mrOk);
    d.pEditVelFinal->setFocus(Qt::TabFocusReason);
    d.pEditVelFinal->selectAll();
    QTest::keyClicks(d.pEditVelFinal, "4x");
    d.pEditInclinacaoFinal->setFocus(Qt::TabFocusReason); // the focus leaves
    EXPECT_EQ(caixas.Pending(), 0u);
    EXPECT_EQ(d.pEditVelFinal->text(), "6,0");
    EXPECT_FLOAT_EQ(d.VelocidadeFinal, 6.0f);
    EXPECT_EQ(d.focusWidget(), d.pEditVelFinal);
}

TEST_F(ProtocoloRampa, UnusableStageTimeGivesAStillRampAndAsksForTheTime)
{
    for (const char *tempo : {"00:00", "1:30"}) {
        Exame(70, "km/h", 3.0, 0, tempo);
        monitor.vo2Previsto = 30;
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(25715), StrId(49941), mrOk);
        Abre();
        QCoreApplication::processEvents();
        EXPECT_EQ(caixas.Pending(), 0u) << tempo;
        EXPECT_EQ(d.TempoTeste, 0) << tempo;
        EXPECT_EQ(d.RampaVelocidadeAtiva, 30) << tempo; // counts kept
        EXPECT_EQ(d.IntervaloVelocidade, 0) << tempo;
        EXPECT_EQ(d.RazaoVelocidade, 0) << tempo;
        EXPECT_EQ(d.IntervaloInclinacao, 0) << tempo;
        EXPECT_EQ(d.pMaskEditTempoTeste->text(), "00:00") << tempo;
        EXPECT_EQ(d.focusWidget(), d.pMaskEditTempoTeste) << tempo;
        d.close();
    }
    // The user types the time; a time of 0 is refused again.
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(25715), StrId(49941), mrOk);
        Abre();
        QCoreApplication::processEvents();
    }
    Digita(d.pMaskEditTempoTeste, "0500");
    EXPECT_EQ(d.TempoTeste, 300);
    EXPECT_EQ(d.TextoTempoTeste, "05:00");
    EXPECT_FLOAT_EQ(d.IntervaloVelocidade, 10);
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect(StrId(25715), StrId(49941), mrOk);
    Digita(d.pMaskEditTempoTeste, "0000");
    EXPECT_EQ(d.TempoTeste, 300);
    EXPECT_EQ(d.pMaskEditTempoTeste->text(), "05:00");
}

TEST_F(ProtocoloRampa, CycleOpeningWithoutWeightGivesNoLoads)
{
    configuracoes->TipoErgometro = 1;
    Exame(0, "W", 50, 60, "10:00");
    monitor.vo2Previsto = 30;
    Abre();
    EXPECT_EQ(d.TipoCarga, 0);
    EXPECT_FLOAT_EQ(d.Cadencia, 60);
    EXPECT_EQ(d.CargaFinal, 0);
    EXPECT_EQ(d.CargaInicial, 0); // the stage's 50 W is above the end load
    EXPECT_EQ(d.RampaCargaAtiva, 0);
    EXPECT_EQ(d.pGroupBoxVelocidade->title(), "Carga");
    EXPECT_EQ(d.pLabelUnidadeRazaoVelocidade->text(), "W/min");
    EXPECT_TRUE(d.pGroupBoxInclinacao->isHidden());
    EXPECT_TRUE(d.pRadioGroupTipoRampa->isHidden());
    EXPECT_FALSE(d.pGroupBoxCadencia->isHidden());
}

TEST_F(ProtocoloRampa, CycleRampInWattsAndTorqueWithTheErgometersLimits)
{
    configuracoes->TipoErgometro = 1;
    monitor.vo2Previsto = 30;
    monitor.ciclo = TCicloergometroRampa{400, 1, 4.0f, 0.01f};
    Exame(70, "W", 25, 60, "10:00");
    Abre();
    const float watts = (70 * (30 - 3.5f) - 260) / 11.4f;
    EXPECT_NEAR(d.CargaFinal, watts, 1e-3);
    EXPECT_EQ(d.RampaCargaAtiva, int(std::trunc(watts - 25 + 0.5f)));
    EXPECT_EQ(d.pEditVelInicial->text(), "25");
    EXPECT_EQ(d.pEditCadencia->text(), "60");
    testsupport::saveWidgetPng(d, QStringLiteral("ramp-cycle-w"));
    d.close();

    Exame(70, "kgfm", 0.5, 60, "10:00");
    Abre();
    EXPECT_EQ(d.TipoCarga, 1);
    EXPECT_NEAR(d.CargaFinal, watts / 61.617f, 1e-4);
    EXPECT_EQ(d.RampaCargaAtiva, int(std::trunc((d.CargaFinal - 0.5f) / 0.01f + 0.5f)));
    EXPECT_EQ(d.pGroupBoxVelocidade->title(), "Torque");
    EXPECT_EQ(d.pLabelUnidadeVelocidadeFinal->text(), "kgfm");
    EXPECT_EQ(d.pEditVelInicial->text(), "0,50");
    testsupport::saveWidgetPng(d, QStringLiteral("ramp-cycle-kgfm"));

    // A target beyond the ergometer: the end load at its 4 kgfm, message 25716.
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(25716), StrId(49941), mrOk);
        Digita(d.pEditVO2Calculado, "80");
    }
    EXPECT_FLOAT_EQ(d.CargaFinal, 4.0f);
    EXPECT_NEAR(d.VO2Alvo, d.VO2DaPotencia(4.0f, 1), 1e-4);
    EXPECT_EQ(d.focusWidget(), d.pEditVO2Calculado);
    // The user corrects the target; a reachable one gives the ramp again.
    d.pEditVO2Calculado->selectAll();
    QTest::keyClicks(d.pEditVO2Calculado, "40");
    QTest::keyClick(d.pEditVO2Calculado, Qt::Key_Return);
    EXPECT_NEAR(d.VO2Alvo, 40, 1e-4);
    EXPECT_NEAR(d.CargaFinal, (70 * (40 - 3.5f) - 260) / 11.4f / 61.617f, 1e-4);
    // An end load refused is shown again, and the target follows the end load all the same.
    const float fim = d.CargaFinal;
    Digita(d.pEditVelFinal, "4,5");
    EXPECT_FLOAT_EQ(d.CargaFinal, fim);
    EXPECT_EQ(d.pEditVelFinal->text(), "3,27");
    Digita(d.pEditVelFinal, "3");
    EXPECT_FLOAT_EQ(d.CargaFinal, 3.0f);
    EXPECT_NEAR(d.VO2Alvo, d.VO2DaPotencia(3.0f, 1), 1e-4);
    Digita(d.pEditCadencia, "0"); // taken as typed: the conversions give 0, no infinity
    EXPECT_EQ(d.Cadencia, 0);
    EXPECT_EQ(d.VO2DaPotencia(3.0f, 1), 0);
}

TEST_F(ProtocoloRampa, OkRestartsTheHeldClocksOnceAndEscapeDoesNotClose)
{
    Exame(70, "km/h", 3.0, 0, "10:00");
    monitor.vo2Previsto = 30;
    Abre();
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    monitor.pausado = true;
    monitor.timerEstagios = true; // already running: left alone
    QTest::mouseClick(d.pBotaoOK, Qt::LeftButton);
    EXPECT_EQ(d.ModalResult(), mrOk);
    EXPECT_EQ(monitor.habilitacoesCronometro, 1);
    EXPECT_EQ(monitor.habilitacoesEstagios, 0);
    EXPECT_FALSE(monitor.pausado);

    // Without the monitor window OK only closes. (A target of 0 cannot be walked: 25713.)
    RegistraMonitorRampa(nullptr);
    TpFrmProtocoloRampa semMonitor;
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(25713), StrId(49941), mrOk);
        Ativa(semMonitor);
    }
    EXPECT_EQ(semMonitor.pEditVO2Previsto->text(), "0,00");
    QTest::mouseClick(semMonitor.pBotaoOK, Qt::LeftButton);
    EXPECT_EQ(semMonitor.ModalResult(), mrOk);
}

} // namespace
