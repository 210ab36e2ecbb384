// The treadmill frames of families A and B byte by byte, and the simulated treadmill decoding
// them, fed directly.
#include "devices/ModelosEsteira.h"
#include "devices/QuadrosEsteira.h"
#include "tools/sim/TreadmillModel.h"

#include <gtest/gtest.h>

#include <cmath>

using esteira::TQuadro;
using namespace std::chrono_literals;

namespace {

TQuadro Digitos(std::uint8_t comando, const char *d)
{
    return {comando, std::uint8_t(d[0]), std::uint8_t(d[1]), std::uint8_t(d[2]), std::uint8_t(d[3])};
}

} // namespace

TEST(QuadrosEsteira, FamilyAStateFrames)
{
    struct Caso {
        int modelo;
        float kmh;
        float grau;
        TQuadro esperado;
    } casos[] = {
        {3, 12.3f, 0, {0xA0, 123, 0}},
        {4, 25.6f, 4, {0xA0, 0x01, 0x00, 8}},
        {0, 6.0f, 4, {0xA0, 90, 8}},
        {2, 16.0f, 26, {0xA0, 240, 52}},
        {1, 8.2f, 12.3f, {0xA0, 123, 25}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.modelo);
        const int codigo = int(std::trunc(double(c.kmh) * esteira::UnidadesPorKmhA(c.modelo) + 0.5));
        EXPECT_EQ(esteira::QuadroA(c.modelo, codigo, esteira::ByteInclinacaoA(c.grau)), c.esperado);
    }
}

TEST(QuadrosEsteira, FamilyBDigits)
{
    // Model 5 rounds miles per hour; model 6 cuts km/h in tenths, so 8.2 stays 8.2.
    EXPECT_EQ(esteira::QuadroVelocidadeB5(10), Digitos(0xA3, "0062"));
    EXPECT_EQ(esteira::QuadroInclinacaoB5(12.5f), Digitos(0xA4, "0125"));
    EXPECT_EQ(esteira::QuadroVelocidadeB5(16.04f), Digitos(0xA3, "0100"));
    EXPECT_EQ(esteira::QuadroVelocidadeB5(0), Digitos(0xA3, "0000"));
    struct Caso {
        float valor;
        const char *digitos;
    } casos[] = {{12.5f, "0125"}, {8.2f, "0082"}, {2.3f, "0023"}, {12.56f, "0125"},
                 {19.2f, "0192"}, {22.0f, "0220"}, {0, "0000"}, {2.4f, "0024"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(esteira::QuadroB6(0xA3, c.valor), Digitos(0xA3, c.digitos));
    }
}

TEST(QuadrosEsteira, ModelTableLimitsAndLines)
{
    EXPECT_EQ(esteira::Modelos.size(), 11u);
    EXPECT_STREQ(esteira::Modelos[5].Texto, "EG700X");
    EXPECT_FLOAT_EQ(esteira::Modelos[5].VelocidadeMaxima, 16.04f);
    EXPECT_EQ(esteira::Modelos[5].Baud, 4800);
    EXPECT_EQ(esteira::Modelos[7].Paridade, platform::serial::TVaParity::Even);
    EXPECT_FALSE(esteira::Modelos[10].DtrRts);
    EXPECT_EQ(esteira::Modelos[6].PeriodoComando, 0);
    EXPECT_FALSE(esteira::ModeloValido(11));
    EXPECT_FALSE(esteira::ModeloValido(-1));
}

namespace {

struct Simulada {
    explicit Simulada(int modelo) : m(sim::TreadmillModel::Options{modelo}) {}
    void Envia(const TQuadro &q, sim::Time t) { m.Receive(q.data(), q.size(), t); }
    std::vector<sim::Bytes> Ate(sim::Time t)
    {
        std::vector<sim::Bytes> f;
        m.Advance(t, f);
        return f;
    }
    sim::TreadmillModel m;
};

} // namespace

TEST(TreadmillModel, FamilyAFramesSetTheBeltAndGapsAreNoted)
{
    Simulada s(0);
    EXPECT_EQ(s.m.Baud(), 9600);
    s.Envia({0xA0, 90}, 0ms);
    s.Envia({8}, 1ms); // a frame split across two deliveries
    EXPECT_NEAR(s.m.State().speedKmh, 6.0, 1e-9);
    EXPECT_DOUBLE_EQ(s.m.State().gradePct, 4.0);
    s.Envia({0xA0, 91, 8}, 165ms);
    EXPECT_EQ(s.m.State().gaps, 0);
    s.Envia({0xA0, 92, 8}, 700ms);
    EXPECT_EQ(s.m.State().gaps, 1);
    ASSERT_EQ(s.m.Notes().size(), 1u);
    s.Envia({0xAA}, 800ms);
    EXPECT_EQ(s.m.State().resets, 1);
    EXPECT_EQ(s.m.State().speedKmh, 0);
    EXPECT_TRUE(s.Ate(10s).empty()); // family A never answers

    Simulada satl(4);
    satl.Envia({0xA0, 0x01, 0x00, 0x08}, 0ms);
    EXPECT_EQ(satl.m.State().speedCode, 256);
    EXPECT_NEAR(satl.m.State().speedKmh, 25.6, 1e-9);
}

TEST(TreadmillModel, Model5AcknowledgesAfterItsDelayAndObeysFaults)
{
    Simulada s(5);
    EXPECT_EQ(s.m.Baud(), 4800);
    s.Envia(Digitos(0xA3, "0062"), 100ms);
    EXPECT_TRUE(s.Ate(149ms).empty());
    ASSERT_EQ(s.m.NextDue(), std::optional<sim::Time>(150ms));
    EXPECT_EQ(s.Ate(150ms), std::vector<sim::Bytes>{{0xB3}});
    EXPECT_NEAR(s.m.State().speedKmh, 6.2 * 1.609344, 1e-9);
    EXPECT_EQ(s.m.Command("noack 1"), "ok");
    s.Envia(Digitos(0xA4, "0125"), 200ms);
    EXPECT_TRUE(s.Ate(1s).empty());
    EXPECT_DOUBLE_EQ(s.m.State().gradePct, 12.5);
    EXPECT_EQ(s.m.Command("ackdelay 700"), "ok");
    s.Envia(Digitos(0xA4, "0010"), 1s);
    EXPECT_TRUE(s.Ate(1699ms).empty());
    EXPECT_EQ(s.Ate(1700ms), std::vector<sim::Bytes>{{0xB4}});
    s.Envia(Digitos(0xA3, "00x0"), 2s);
    EXPECT_EQ(s.m.State().badFrames, 1);
    EXPECT_TRUE(s.Ate(5s).empty());
    EXPECT_EQ(s.m.Command("fly 3"), "");
}

TEST(TreadmillModel, Model6HandshakeAndEchoes)
{
    Simulada s(6);
    s.Envia({0xC0}, 0ms);
    EXPECT_EQ(s.Ate(100ms), std::vector<sim::Bytes>{{'0'}}); // not ready yet
    s.Envia({'0'}, 100ms);                                     // the driver echoes it back
    s.Envia({0xC0}, 2s);
    EXPECT_EQ(s.Ate(2100ms), std::vector<sim::Bytes>{{'1'}});
    s.Envia({'1', 0xA1}, 2100ms); // echo, then start
    EXPECT_EQ(s.Ate(2200ms), std::vector<sim::Bytes>{{0xB1}});
    EXPECT_TRUE(s.m.State().moving);
    s.Envia({0xB1}, 2200ms);
    s.Envia(Digitos(0xA3, "0125"), 2200ms);
    s.Envia(Digitos(0xA4, "0082"), 2200ms);
    EXPECT_DOUBLE_EQ(s.m.State().speedKmh, 12.5);
    EXPECT_DOUBLE_EQ(s.m.State().gradePct, 8.2);
    s.Envia({0xC0}, 3s);
    EXPECT_EQ(s.Ate(3100ms), std::vector<sim::Bytes>{{'3'}});
    s.Envia({0xA2}, 3100ms);
    EXPECT_EQ(s.Ate(3200ms), std::vector<sim::Bytes>{{0xB2}});
    EXPECT_FALSE(s.m.State().moving);
    EXPECT_EQ(s.m.State().frames, 2);
    EXPECT_EQ(s.m.State().badFrames, 0);
}
