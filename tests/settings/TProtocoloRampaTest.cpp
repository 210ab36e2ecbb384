// The ramp's computations without a window: step counts, intervals and rates, the fit of the
// treadmill's end values to a target VO2, the cycle ergometer's load and VO2, the test time,
// and the in-exam adjustment's speed and grade. Expected values recomputed by hand.

#include "platform/ui/ModalResult.h"
#include "settings/AjusteRampa.h"
#include "settings/TProtocoloRampa.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <cmath>
#include <gtest/gtest.h>

using platform::text::StrId;
using platform::ui::mrOk;

namespace {

TProtocoloRampa Esteira(float vi, float vf, float ii, float inf, int tempo)
{
    TProtocoloRampa r;
    r.Configuracao.TipoErgometro = 0;
    r.Configuracao.VelocidadeMaximaEsteira = 16;
    r.Configuracao.InclinacaoMaximaEsteira = 20;
    r.VelocidadeInicial = vi;
    r.VelocidadeFinal = vf;
    r.InclinacaoInicial = ii;
    r.InclinacaoFinal = inf;
    r.TempoTeste = tempo;
    return r;
}

TEST(TProtocoloRampa, StepCountsIntervalsAndRatesOfATreadmillRamp)
{
    const struct {
        const char *caso;
        float vi, vf, ii, inf;
        int tempo;
        int passosV, passosI;
        float vfDepois, infDepois, intervaloV, razaoV, intervaloI, razaoI;
    } casos[] = {
        {"3 to 6 km/h in 10:00", 3.0f, 6.0f, 5, 5, 600, 30, 0, 6.0f, 5, 20, 0.30f, 0, 0},
        // 0.25 / single-precision 0.1 + 0.5 truncates to 2, not 3.
        {"0.25 km/h", 3.0f, 3.25f, 0, 0, 600, 2, 0, 3.25f, 0, 300, 0.02f, 0, 0},
        {"less than half a step", 3.0f, 3.04f, 2, 2.2f, 600, 0, 0, 3.0f, 2, 0, 0, 0, 0},
        {"grade 0 to 10 % in 10:00", 5, 5, 0, 10, 600, 0, 20, 5, 10, 0, 0, 30, 1.0f},
        // A test time of 0: the counts stay, every interval and rate is 0.
        {"test time 0", 3.0f, 6.0f, 0, 10, 0, 30, 20, 6.0f, 10, 0, 0, 0, 0},
    };
    for (const auto &c : casos) {
        TProtocoloRampa r = Esteira(c.vi, c.vf, c.ii, c.inf, c.tempo);
        r.CalculaRampa();
        EXPECT_EQ(r.RampaVelocidadeAtiva, c.passosV) << c.caso;
        EXPECT_EQ(r.RampaInclinacaoAtiva, c.passosI) << c.caso;
        EXPECT_FLOAT_EQ(r.VelocidadeFinal, c.vfDepois) << c.caso;
        EXPECT_FLOAT_EQ(r.InclinacaoFinal, c.infDepois) << c.caso;
        EXPECT_NEAR(r.IntervaloVelocidade, c.intervaloV, 1e-4) << c.caso;
        EXPECT_NEAR(r.RazaoVelocidade, c.razaoV, 1e-5) << c.caso;
        EXPECT_NEAR(r.IntervaloInclinacao, c.intervaloI, 1e-4) << c.caso;
        EXPECT_NEAR(r.RazaoInclinacao, c.razaoI, 1e-5) << c.caso;
    }
}

TEST(TProtocoloRampa, CycleRampStepsAndAZeroStepOrTestTime)
{
    TProtocoloRampa r;
    r.Configuracao.TipoErgometro = 1;
    r.Configuracao.PassoPotencia = 1;       // the model's step
    r.Configuracao.PassoPotenciaCiclo = 5;  // the settings' step: the rate shown
    r.CargaInicial = 25;
    r.CargaFinal = 205;
    r.TempoTeste = 600;
    r.CalculaRampa();
    EXPECT_EQ(r.RampaCargaAtiva, 180);
    EXPECT_NEAR(r.IntervaloCarga, 600.0f / 180, 1e-4);
    EXPECT_NEAR(r.RazaoCarga, 60 * 5 / (600.0f / 180), 1e-3);

    r.TempoTeste = 0;
    r.CalculaRampa();
    EXPECT_EQ(r.RampaCargaAtiva, 180);
    EXPECT_EQ(r.IntervaloCarga, 0);
    EXPECT_EQ(r.RazaoCarga, 0); // no division by a zero interval

    r.Configuracao.PassoPotencia = 0; // a step of 0 from the settings: no ramp, no division
    r.CalculaRampa();
    EXPECT_EQ(r.RampaCargaAtiva, 0);
    EXPECT_EQ(r.CargaFinal, 25);
}

TEST(TProtocoloRampa, WalkingFitBeyondTheTreadmillStopsAtBothMaximaWithOneMessage)
{
    TProtocoloRampa r = Esteira(3, 0, 0, 0, 600);
    r.Configuracao.VelocidadeMaximaEsteira = 10;
    r.TipoRampa = 0;
    r.VO2Alvo = 100;
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect(StrId(25713), StrId(49941), mrOk);
    r.AjustaRampaAoVO2();
    EXPECT_EQ(caixas.Shown().size(), 1u);
    EXPECT_FLOAT_EQ(r.InclinacaoFinal, 20);
    EXPECT_FLOAT_EQ(r.VelocidadeFinal, 10);
    EXPECT_NEAR(r.VO2Alvo, 1.667f * 10 + 0.3f * 10 * 20 + 3.5f, 1e-4); // the VO2 reached
}

TEST(TProtocoloRampa, RunningFitBelowTheStartKeepsTheStartValues)
{
    for (const float a : {1.0f, 0.0f}) { // a stored factor of 0 is taken as 1
        TProtocoloRampa r = Esteira(8, 0, 2, 0, 600);
        r.Configuracao.FatorCorrecaoRampa1 = a;
        r.TipoRampa = 1;
        r.VO2Alvo = 20;
        r.AjustaRampaAoVO2();
        EXPECT_FLOAT_EQ(r.VelocidadeFinal, 8) << a;
        EXPECT_FLOAT_EQ(r.InclinacaoFinal, 2) << a;
        EXPECT_NEAR(r.VO2Alvo, 3.333f * 8 + 0.15f * 8 * 2 + 3.5f, 1e-4) << a;
    }
}

TEST(TProtocoloRampa, RunningFitToAReachableTargetGivesThatTarget)
{
    TProtocoloRampa r = Esteira(6, 0, 0, 0, 600);
    r.TipoRampa = 1;
    r.Configuracao.FatorCorrecaoRampa1 = 0.9f;
    r.Configuracao.FatorCorrecaoRampa2 = 2;
    r.VO2Alvo = 40;
    r.AjustaRampaAoVO2();
    EXPECT_NEAR(r.VelocidadeFinal, (40 - 3.5f * 0.9f - 2) / (3.333f * 0.9f), 1e-4);
    EXPECT_NEAR(r.VO2Alvo, 40, 1e-3);
}

// With a = 1 and b = 0 the end-of-ramp equation is the ACSM equation in m/min.
TEST(TProtocoloRampa, EndOfRampEquationMatchesThePublishedAcsmValues)
{
    EXPECT_NEAR(TProtocoloRampa::VO2FimDeRampa(0, 3.0f * 1.609344f, 5, 1, 0), 18.8, 0.05); // 3.0 mph at 5 %
    EXPECT_NEAR(TProtocoloRampa::VO2FimDeRampa(1, 6.0f * 1.609344f, 0, 1, 0), 35.7, 0.05); // 6.0 mph level
}

TEST(TProtocoloRampa, CycleLoadAndVO2AreInverseForEveryFormulaAndMode)
{
    for (int formula : {0, 1, 2, 7})
        for (int tipoCarga : {0, 1}) {
            TProtocoloRampa r;
            r.Peso = 72;
            r.Cadencia = 60;
            r.Configuracao.FormulaVO2Cicloergometro = formula;
            for (const float vo2 : {12.0f, 30.0f, 45.5f})
                EXPECT_NEAR(r.VO2DaPotencia(r.PotenciaDoVO2(vo2, tipoCarga), tipoCarga), vo2, 1e-4)
                    << formula << " " << tipoCarga;
        }
    TProtocoloRampa r;
    r.Peso = 70;
    EXPECT_NEAR(r.VO2DaPotencia(100, 0), (11.4f * 100 + 260) / 70 + 3.5f, 1e-5);
    r.Cadencia = 60; // 1 kgfm at 60 rpm is 61.617 W
    EXPECT_NEAR(r.VO2DaPotencia(1, 1), (11.4f * 61.617f + 260) / 70 + 3.5f, 1e-4);
}

TEST(TProtocoloRampa, NoWeightOrNoCadenceInTorqueModeGivesZeroLoadAndVO2)
{
    TProtocoloRampa r;
    r.Peso = 0;
    r.Cadencia = 60;
    EXPECT_EQ(r.PotenciaDoVO2(30, 0), 0);
    EXPECT_EQ(r.VO2DaPotencia(100, 0), 0);
    r.Peso = 70;
    for (const float cadencia : {0.0f, -5.0f}) {
        r.Cadencia = cadencia;
        EXPECT_EQ(r.PotenciaDoVO2(30, 1), 0) << cadencia;
        EXPECT_EQ(r.VO2DaPotencia(2, 1), 0) << cadencia;
    }
}

TEST(TProtocoloRampa, TestTimeText)
{
    const struct {
        const char *texto;
        bool aceito;
        int segundos;
        const char *depois;
    } casos[] = {
        {"10:00", true, 600, "10:00"}, {"00:01", true, 1, "00:01"}, {"01:75", true, 135, "01:75"},
        {"12:05xy", true, 725, "12:05"}, {"00:00", false, 0, "00:00"}, {"1:30", false, -1, "1:30"},
        {"10 00", false, -1, "10 00"},   {"1 :30", false, -1, "1 :30"}, {"", false, -1, ""},
    };
    for (const auto &c : casos) {
        QString texto = QString::fromLatin1(c.texto);
        int segundos = -1; // untouched when the shape is wrong
        EXPECT_EQ(TProtocoloRampa::ConverteTempoTeste(texto, segundos), c.aceito) << c.texto;
        EXPECT_EQ(segundos, c.segundos) << c.texto;
        EXPECT_EQ(texto, QString::fromLatin1(c.depois)) << c.texto;
    }
}

TEST(AjusteRampa, NewSpeedOrGradeKeepsThePresentVO2)
{
    const TLimitesEsteira limites{16, 20};
    // Walking at 5.0 km/h and 10 % (VO2 26.95): 6.0 km/h needs 7.41 %, brought to 7.5 %.
    TAjusteEsteira a = AjustaPelaVelocidade(6.0f, 0, {5, 5, 10}, limites);
    EXPECT_FLOAT_EQ(a.Velocidade, 6.0f);
    EXPECT_FLOAT_EQ(a.Inclinacao, 7.5f);
    // Walking keeps the VO2 of the present speed, also while the target differs.
    EXPECT_FLOAT_EQ(AjustaPelaVelocidade(6.0f, 0, {7, 5, 10}, limites).Inclinacao, 7.5f);
    // Running at 10.0 km/h and 5 %: 10 % needs 8.448 km/h.
    a = AjustaPelaInclinacao(10, 1, {10, 10, 5}, limites);
    EXPECT_NEAR(a.Velocidade, 8.448f, 1e-3);
    EXPECT_FLOAT_EQ(a.Inclinacao, 10);
    // Clamped: a grade below 0 gives 0, above the maximum the maximum.
    EXPECT_EQ(AjustaPelaVelocidade(10.0f, 0, {5, 5, 2}, limites).Inclinacao, 0);
    EXPECT_EQ(AjustaPelaVelocidade(1.0f, 0, {5, 5, 10}, limites).Inclinacao, 20);
    EXPECT_EQ(AjustaPelaInclinacao(0, 0, {15, 15, 20}, {10, 20}).Velocidade, 10);
}

TEST(AjusteRampa, RefusedEntriesGiveThePresentSpeedAndTargetGrade)
{
    const TEsteiraRampa esteira{7, 5, 10}; // still approaching 7 km/h
    for (const float v : {0.0f, -1.0f, 16.1f}) {
        const TAjusteEsteira a = AjustaPelaVelocidade(v, 0, esteira, {16, 20});
        EXPECT_EQ(a.Velocidade, 5) << v;
        EXPECT_EQ(a.Inclinacao, 10) << v;
    }
    for (const float g : {-0.5f, 20.5f}) {
        const TAjusteEsteira a = AjustaPelaInclinacao(g, 1, esteira, {16, 20});
        EXPECT_EQ(a.Velocidade, 5) << g;
        EXPECT_EQ(a.Inclinacao, 10) << g;
    }
}

} // namespace
