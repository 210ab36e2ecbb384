// The display scale: the exam's gain with the settings fallback, samples per pixel at each
// paper speed, and the running event number shared by threads that log at once.
#include "components/TKinvex.h"

#include "components/TNAXCalibradorMonitor.h"
#include "platform/eventlog/MemorySink.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "tests/components/FakesKinvex.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using testsupport::ConfiguracaoFalsa;
using testsupport::ExameFalso;
using testsupport::ProvedoresRegistrados;
using testsupport::TelaFalsa;

// Test-only access: drops the sampling constants so that each test chooses its own.
struct TValoresProporcionaisAAmostragemTestHook {
    static void Descarta()
    {
        using T = TValoresProporcionaisAAmostragem;
        const std::lock_guard<std::mutex> lock(T::fCriacao);
        delete T::fInstancia.exchange(nullptr);
    }
};

namespace {

class TKinvexTest : public ::testing::Test {
protected:
    void SetUp() override { TValoresProporcionaisAAmostragemTestHook::Descarta(); }
    void TearDown() override { TValoresProporcionaisAAmostragemTestHook::Descarta(); }
};

TEST_F(TKinvexTest, GainComesFromTheExamOrTheSettingsDefault)
{
    // 1080 px over 299 mm: 36.12 px/cm down.
    const double pxCm = 1080 / 29.9;
    struct Caso {
        const char *nome;
        std::optional<int> exame; // no value: the field cannot be read
        bool comExame, comConfig;
        float padrao;
        double amplitude;
    };
    const Caso casos[] = {
        {"exam gain", 400, true, true, 200, 400},
        {"exam gain 0 takes the default", 0, true, true, 250, 250},
        {"unreadable row takes the default", std::nullopt, true, true, 250, 250},
        {"no exam takes the default", 0, false, true, 250, 250},
        {"nothing keeps 200", std::nullopt, false, false, 0, 200},
        {"exam gain 0 without settings keeps 200", 0, true, false, 0, 200},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        ExameFalso exame;
        exame.amplitude = caso.exame;
        ConfiguracaoFalsa config;
        config.padrao = caso.padrao;
        ProvedoresRegistrados registro(caso.comExame ? &exame : nullptr, caso.comConfig ? &config : nullptr);
        TKinvex k(TelaFalsa::Cria(1920, 1080, 531, 299));
        EXPECT_NEAR(k.PegaTaxaAmplitudeVideo_Amostra(), caso.amplitude / pxCm, 1e-3);
        EXPECT_EQ(k.pCalibradorMonitor->FPegaAmplitude1mV(), static_cast<int>(caso.amplitude));
        EXPECT_NEAR(k.PegaPxPorCm_Altura(), pxCm, 1e-3);
        // At the base rate of 300 Hz until the sampling constants set the rate.
        EXPECT_NEAR(k.PegaEscalaDeDescarte(), 300 / (1920 / 53.1 * 2.5), 1e-3);
    }
}

TEST_F(TKinvexTest, SamplesPerPixelAtEachPaperSpeed)
{
    // 1600 px over 400 mm: 40 px/cm across.
    TKinvex k(TelaFalsa::Cria(1600, 1200, 400, 300));
    EXPECT_THROW(k.CalculaEscalaDeDescarte(25), TObjetoNaoInstanciado);
    EXPECT_THROW(k.AlteraVelocidade(25), TObjetoNaoInstanciado);

    TValoresProporcionaisAAmostragem::CriaInstancia(600);
    const struct {
        float velocidade, amostrasPorPixel;
    } casos[] = {{25, 6.0f}, {50, 3.0f}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.velocidade);
        const float antes = k.PegaEscalaDeDescarte();
        EXPECT_FLOAT_EQ(k.CalculaEscalaDeDescarte(caso.velocidade), caso.amostrasPorPixel);
        EXPECT_EQ(k.PegaEscalaDeDescarte(), antes);
        k.AlteraVelocidade(caso.velocidade);
        EXPECT_FLOAT_EQ(k.PegaEscalaDeDescarte(), caso.amostrasPorPixel);
    }
}

TEST_F(TKinvexTest, SpeedChangePicksUpAManualCalibrationMadeSinceTheLastReload)
{
    TValoresProporcionaisAAmostragem::CriaInstancia(600);
    TKinvex k(TelaFalsa::Cria(1920, 1080, 531, 299));
    // 541 mm measured on the 1082 px rectangle: 20 px/cm across.
    k.pCalibradorMonitor->AlteraCalibracaoLargura(541);
    k.pCalibradorMonitor->AlteraCalibracaoAltura(300);
    k.pCalibradorMonitor->AplicaCalibracaoManual();
    EXPECT_NEAR(k.PegaPxPorCm_Largura(), 36.158, 1e-3); // a copy: unchanged until the reload
    k.AlteraVelocidade(25);
    EXPECT_NEAR(k.PegaPxPorCm_Largura(), 20.0, 1e-3);
    EXPECT_NEAR(k.PegaEscalaDeDescarte(), 600 / (20.0 * 2.5), 1e-3);
}

TEST_F(TKinvexTest, SimulatorFlag)
{
    TKinvex k(TelaFalsa::Cria(1920, 1080, 531, 299));
    EXPECT_FALSE(k.PegaSimulador());
    k.AlteraSimulador(true);
    EXPECT_TRUE(k.PegaSimulador());
}

class TKinvexEventLogTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = platform::eventlog::ReplaceSinks({memoria}); }
    void TearDown() override { platform::eventlog::ReplaceSinks(saved_); }

    std::shared_ptr<platform::eventlog::MemorySink> memoria = std::make_shared<platform::eventlog::MemorySink>();

private:
    platform::eventlog::SinkList saved_;
};

TEST_F(TKinvexEventLogTest, EntriesAreNumberedFromOneWithTypeAndText)
{
    TKinvex k(TelaFalsa::Cria(1920, 1080, 531, 299));
    k.RegistraEvento("Parou o cron\xF4metro", 4);
    k.RegistraEvento("Timeout na comunica\xE7\xE3o", 1);
    const auto entradas = memoria->Entries();
    ASSERT_EQ(entradas.size(), 2u);
    EXPECT_EQ(entradas[0].eventId, 1);
    EXPECT_EQ(entradas[0].type, platform::eventlog::EntryType::Information);
    EXPECT_EQ(entradas[0].message, QStringLiteral("Parou o cronômetro"));
    EXPECT_EQ(entradas[1].eventId, 2);
    EXPECT_EQ(entradas[1].type, platform::eventlog::EntryType::Error);
    EXPECT_EQ(entradas[1].message, QStringLiteral("Timeout na comunicação"));
}

TEST_F(TKinvexEventLogTest, TwoThreadsLoggingAtOnceNeverShareANumber)
{
    TKinvex k(TelaFalsa::Cria(1920, 1080, 531, 299));
    constexpr int PorThread = 2000;
    const auto registra = [&k] {
        for (int i = 0; i < PorThread; ++i)
            k.RegistraEvento("Esteira", 4);
    };
    std::thread a(registra), b(registra);
    a.join();
    b.join();
    std::set<int> numeros;
    for (const auto &e : memoria->Entries())
        numeros.insert(e.eventId);
    ASSERT_EQ(numeros.size(), 2u * PorThread);
    EXPECT_EQ(*numeros.begin(), 1);
    EXPECT_EQ(*numeros.rbegin(), 2 * PorThread);
}

// A screen that reports no size is logged once, through the same numbering.
TEST_F(TKinvexEventLogTest, ScreenWithoutSizeIsLogged)
{
    TKinvex k(TelaFalsa::Cria(1920, 1080, 0, 0));
    k.RecarregaCalibracao();
    const auto entradas = memoria->Entries();
    ASSERT_EQ(entradas.size(), 1u);
    EXPECT_EQ(entradas[0].eventId, 1);
    EXPECT_TRUE(entradas[0].message.contains(QStringLiteral("96")));
    EXPECT_NEAR(k.PegaPxPorCm_Largura(), 1920 / 50.8, 1e-3);
}

} // namespace
