// The per-sample work of the acquisition unit object on the test thread: derived leads, the
// 1 mV pulse, sensitivity, the display's decimation and paper-speed change, and the R-peak
// accessor's error.
#include "tests/devices/EletroTeste.h"

#include "components/MetricasDaTela.h"
#include "components/TKinvex.h"
#include "devices/TBeep.h"
#include "platform/text/Cp1252.h"
#include "platform/text/StringTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace testedevices;
using Conjunto = std::array<std::int16_t, 9>;

Conjunto Todos(std::int16_t di, std::int16_t dii, std::int16_t resto = 0)
{
    Conjunto c;
    c.fill(resto);
    c[0] = di;
    c[1] = dii;
    return c;
}

// Raw values straight to the rings: filters off, so a ring holds the input delayed by D.
void SemFiltros(TEletro &e)
{
    e.FiltroRede.store(false);
    e.FiltroMuscular.store(false);
}

TEST_F(EletroTest, DerivedLeadsComeFromDIAndDII)
{
    TEletroTeste e;
    SemFiltros(e);
    for (int n = 0; n < 600; ++n)
        e.Injeta(Todos(100, 300));
    const int i = e.IndiceAmostra - 1;
    const int esperado[6] = {100, 300, 200, -200, -50, 250};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(e.Anel(c, i), esperado[c]) << "channel " << c;
    // Odd values: the shifts are arithmetic (−3 >> 1 = −2).
    for (int n = 0; n < 600; ++n)
        e.Injeta(Todos(-3, 5));
    const int j = e.IndiceAmostra - 1;
    EXPECT_EQ(e.Anel(2, j), 8);
    EXPECT_EQ(e.Anel(3, j), 2 - 2);  // −(−3 >> 1) − (5 >> 1) = 2 − 2
    EXPECT_EQ(e.Anel(4, j), -3 - 2); // −3 − (5 >> 1)
    EXPECT_EQ(e.Anel(5, j), 5 + 2);  // 5 − (−3 >> 1)
}

TEST_F(EletroTest, SensitivityScalesSamplesWrittenAfterTheChange)
{
    TEletroTeste e;
    SemFiltros(e);
    e.SetSensibilidade(0, 5);
    e.SetSensibilidade(1, 20);
    for (int n = 0; n < 600; ++n)
        e.Injeta(Todos(100, 100, 100));
    int i = e.IndiceAmostra - 1;
    EXPECT_EQ(e.Anel(0, i), 50);
    EXPECT_EQ(e.Anel(1, i), 200);
    EXPECT_EQ(e.Anel(6, i), 100);
    EXPECT_EQ(e.GetSensibilidade(0), 5);
    // 20 mm/mV saturates instead of wrapping.
    e.SetSensibilidade(6, 20);
    for (int n = 0; n < 600; ++n)
        e.Injeta(Todos(100, 100, 30000));
    i = e.IndiceAmostra - 1;
    EXPECT_EQ(e.Anel(6, i), 32767);
    EXPECT_EQ(e.Anel(6, i - 400), 200) << "written before the change";
}

TEST_F(EletroTest, OneMillivoltPulseIsTwoHundredMillisecondsEachPhaseInEveryChannel)
{
    TEletroTeste e;
    SemFiltros(e);
    e.SetSensibilidade(6, 5);
    e.SetSensibilidade(7, 20);
    for (int n = 0; n < 10; ++n)
        e.Injeta(Todos(7, 7, 7));
    e.Pulso1mV();
    std::vector<int> indices;
    for (int n = 0; n < 400; ++n) {
        indices.push_back(e.IndiceAmostra);
        if (n == 130)
            e.Pulso1mV(); // does not restart a running pulse
        e.Injeta(Todos(7, 7, 7));
    }
    const int fase = 60 * 2; // 200 ms at 600 Hz
    for (int c : {0, 1, 2, 6, 7, 12}) {
        SCOPED_TRACE(c);
        const int s = e.GetSensibilidade(c);
        const int um = s == 5 ? 192 : s == 20 ? 768 : 384;
        for (int n = 0; n < 400; ++n) {
            int esperado;
            if (n < fase || (n >= 2 * fase && n < 3 * fase))
                esperado = 0;
            else if (n < 2 * fase)
                esperado = um;
            else // after the pulse: the signal again
                esperado = c == 2 ? 0 : s == 5 ? 3 : s == 20 ? 14 : 7;
            ASSERT_EQ(e.Anel(c, indices[std::size_t(n)]), esperado) << "sample " << n;
        }
    }
}

class SaidaMuda : public ISaidaTom {
public:
    void Toca(int, int) override {}
};

TEST_F(EletroTest, UnitStateStartsAtItsDefaultsAndTheBeeperKeepsItsFrequency)
{
    TEletroTeste e;
    EXPECT_EQ(e.StatusEletrodos.load(), 0);
    EXPECT_FALSE(e.Saturado.load());
    EXPECT_FALSE(e.EletrodoSolto.load());
    EXPECT_EQ(e.ContadorQualidade.load(), 0);
    EXPECT_FALSE(e.Identificando.load());
    EXPECT_FALSE(e.Calibrando.load());
    EXPECT_EQ(e.ContadorCalibracao.load(), 0);
    EXPECT_EQ(e.SomaReferencia, (std::array<int, 13>{}));
    EXPECT_EQ(e.FrequenciaBeep, 0);
    EXPECT_TRUE(e.Suspenso()) << "created paused";
    e.CriaBeep(1, 880, true, std::make_unique<SaidaMuda>());
    EXPECT_EQ(e.FrequenciaBeep, 880);
    EXPECT_TRUE(e.BeepLigado.load());
}

TEST_F(EletroTest, GetPicoRRefusesChannelThirteenWithTheStringTableMessage)
{
    TEletroTeste e;
    EXPECT_EQ(e.GetPicoR(12), 0);
    try {
        e.GetPicoR(13);
        FAIL() << "no exception";
    } catch (const TCanalInexistente &erro) {
        using platform::text::LoadStr;
        const QString esperado = LoadStr(46786) + "13" + LoadStr(46788) + "13" + LoadStr(46787);
        EXPECT_EQ(platform::text::fromCp1252(erro.what()), esperado);
        EXPECT_TRUE(esperado.startsWith(QStringLiteral("Não é possível pegar o valor do Pico R")));
    }
}

// A screen whose width gives a chosen number of pixels per centimetre.
class TelaDeTeste : public kinvex::MetricasDaTela {
public:
    kinvex::DadosDaTela Le() const override { return {1920, 1080, 480, 270, 96, 96, 1920, 1040}; }
};

class TelaTest : public EletroTest {
protected:
    void SetUp() override
    {
        EletroTest::SetUp();
        kinvex = std::make_unique<TKinvex>(std::make_shared<TelaDeTeste>());
        kinvex->AlteraVelocidade(25);
        pKinvex = kinvex.get();
    }
    void TearDown() override
    {
        pKinvex = nullptr;
        kinvex.reset();
        EletroTest::TearDown();
    }
    std::vector<std::array<int, 13>> Pontos(TEletroTeste &e)
    {
        e.Entrega();
        std::vector<std::array<int, 13>> r;
        std::array<int, 13> p;
        while (e.LeAmostraTela(p.data()))
            r.push_back(p);
        return r;
    }
    std::unique_ptr<TKinvex> kinvex;
};

TEST_F(TelaTest, NothingIsShownInTheFirstSecondThenOnePointPerStep)
{
    const float passo = kinvex->PegaEscalaDeDescarte();
    ASSERT_GT(passo, 1.5f);
    TEletroTeste e;
    SemFiltros(e);
    for (int n = 0; n < 600; ++n)
        e.Injeta(Todos(0, 0));
    EXPECT_TRUE(Pontos(e).empty());
    for (int n = 0; n < 1200; ++n)
        e.Injeta(Todos(0, 0));
    EXPECT_NEAR(double(Pontos(e).size()), 1200 / passo, 1.5);
    // With an error set, nothing is offered.
    for (int n = 0; n < 120; ++n)
        e.Injeta(Todos(0, 0));
    e.Erro.store(TEletro::ErroLigacaoPerdida);
    EXPECT_TRUE(Pontos(e).empty());
}

TEST_F(TelaTest, DecimationKeepsTheLargestMagnitudeBetweenTwoPoints)
{
    TEletroTeste e;
    SemFiltros(e);
    const int atraso = 250;
    for (int n = 0; n < 1200 + atraso; ++n)
        e.Injeta(Todos(0, 0));
    Pontos(e);
    // One-sample spikes, negative on DI and positive on DII, 7 to 10 samples apart (more than
    // the samples of one point) at every position between points, over six laps of the ring,
    // so across its end too: each shows in exactly one point.
    ASSERT_LT(kinvex->PegaEscalaDeDescarte(), 7.0f);
    const int picos = 3000;
    int vistos0 = 0, vistos1 = 0;
    auto conta = [&] {
        for (auto &p : Pontos(e)) {
            vistos0 += p[0] == -500;
            vistos1 += p[1] == 500;
        }
    };
    for (int k = 0; k < picos; ++k) {
        for (int n = 0; n < 9; ++n)
            e.Injeta(n == k % 3 ? Todos(-500, 500) : Todos(0, 0));
        conta();
    }
    ASSERT_GT(picos * 9, 6 * 4400);
    for (int n = 0; n < atraso + 50; ++n)
        e.Injeta(Todos(0, 0));
    conta();
    EXPECT_EQ(vistos0, picos);
    EXPECT_EQ(vistos1, picos);
}

TEST_F(TelaTest, AfterAPaperSpeedChangeCountedPointsKeepTheOldStep)
{
    TEletroTeste e;
    SemFiltros(e);
    // A ramp (the ring holds it delayed): each point shows the ring position it was taken at.
    int rampa = 0;
    auto injeta = [&](int n) {
        for (int k = 0; k < n; ++k, ++rampa)
            e.Injeta(Todos(std::int16_t(rampa % 20000), 0));
    };
    injeta(900);
    Pontos(e);
    const float antigo = kinvex->PegaEscalaDeDescarte();
    injeta(60); // counted with the old step, not yet handed over
    e.SetVelocidade50();
    const float novo = kinvex->PegaEscalaDeDescarte();
    ASSERT_NEAR(novo, antigo / 2, 0.01);
    EXPECT_TRUE(e.Velocidade50.load());
    injeta(120);
    const auto pontos = Pontos(e);
    const int contados = int(60 / antigo);
    ASSERT_GT(int(pontos.size()), contados + 10);
    std::vector<int> passos;
    for (std::size_t k = 1; k < pontos.size(); ++k)
        passos.push_back(pontos[k][0] - pontos[k - 1][0]);
    for (int k = 1; k < contados - 1; ++k)
        EXPECT_NEAR(passos[std::size_t(k)], antigo, 1.0) << k;
    for (std::size_t k = std::size_t(contados) + 2; k < passos.size(); ++k)
        EXPECT_NEAR(passos[k], novo, 1.0) << k;
}

} // namespace

namespace {

TEST_F(EletroTest, ATransportThatWillNotOpenLeavesStatus100AndCommandsDoNothing)
{
    TEletroTeste e(true);
    e.Transporte->resultadoAbre = 255;
    e.Prepara();
    EXPECT_EQ(e.Erro.load(), TEletro::ErroAbertura);
    e.Transporte->Coloca(Todos(1, 1));
    e.Comando(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(e.Transporte->Restantes(), 18u) << "the thread never started";
    int p[13];
    EXPECT_FALSE(e.LeAmostraTela(p));
}

} // namespace
