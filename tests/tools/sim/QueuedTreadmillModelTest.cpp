// The simulated treadmill of models 8 and 9, fed the driver's frames directly.
#include "devices/QuadrosEsteiraDE.h"
#include "tools/sim/QueuedTreadmillModel.h"
#include "tools/sim/TreadmillModel.h"

#include <gtest/gtest.h>

using esteira::TQuadro;
using namespace std::chrono_literals;

namespace {

struct Simulada {
    explicit Simulada(int modelo) : m(sim::QueuedTreadmillModel::Options{modelo}) {}
    // Sends `q` at `t` and returns what is answered by t + 1 s.
    std::vector<sim::Bytes> Troca(const TQuadro &q, sim::Time t)
    {
        m.Receive(q.data(), q.size(), t);
        std::vector<sim::Bytes> f;
        m.Advance(t + 1s, f);
        return f;
    }
    sim::QueuedTreadmillModel m;
};

TQuadro Texto(const std::string &t) { return TQuadro(t.begin(), t.end()); }

TQuadro Ack(std::uint8_t s, std::uint8_t g) { return esteira::QuadroD(0x01, 0x06, {s, g}); }
TQuadro Nak(std::uint8_t e) { return esteira::QuadroD(0x01, 0x15, {e}); }

} // namespace

TEST(QueuedTreadmillModel, Model8AcknowledgesWhatItAppliedAndRefusesBadFrames)
{
    Simulada s(8);
    EXPECT_EQ(s.m.Baud(), 4800);
    auto ruim = esteira::QuadroD(2, 0x70, {86, 5});
    ruim.back() ^= 0xFF;
    struct Caso {
        TQuadro quadro;
        std::vector<sim::Bytes> resposta;
        double kmh;
        double grau;
    } casos[] = {
        {esteira::QuadroD(2, 0x70, {86, 5}), {{0x33, 0x01, 0x06, 0x02, 0x56, 0x05, 0x65}}, 10.0, 5},
        {ruim, {Nak(1)}, 10.0, 5},                                  // checksum
        {esteira::QuadroD(3, 0x70, {9, 5}), {Nak(2)}, 10.0, 5},     // address
        {esteira::QuadroD(2, 0x70, {9}), {Nak(2)}, 10.0, 5},        // length
        {esteira::QuadroD(2, 0x70, {9, 7}), {Ack(9, 7)}, 2.3, 7},
        {esteira::QuadroD(2, 0x80, {}), {Ack(0, 7)}, 0, 7},
        {esteira::QuadroD(2, 0x10, {}), {Ack(0, 0)}, 0, 0},
    };
    sim::Time t = 0s;
    for (const auto &c : casos) {
        SCOPED_TRACE(testing::PrintToString(c.quadro));
        EXPECT_EQ(s.Troca(c.quadro, t += 2s), c.resposta);
        EXPECT_NEAR(s.m.State().speedKmh, c.kmh, 1e-9);
        EXPECT_DOUBLE_EQ(s.m.State().gradePct, c.grau);
    }
    EXPECT_EQ(s.m.State().badFrames, 3);

    // Faults: a NAK for a good frame (not applied), no answer, a wrong checksum.
    EXPECT_EQ(s.m.Command("nak 1"), "ok");
    EXPECT_EQ(s.Troca(esteira::QuadroD(2, 0x70, {20, 3}), t += 2s), std::vector<sim::Bytes>{Nak(3)});
    EXPECT_DOUBLE_EQ(s.m.State().gradePct, 0);
    EXPECT_EQ(s.m.Command("noack 1"), "ok");
    EXPECT_TRUE(s.Troca(esteira::QuadroD(2, 0x70, {20, 3}), t += 2s).empty());
    EXPECT_DOUBLE_EQ(s.m.State().gradePct, 3);
    EXPECT_EQ(s.m.Command("wrong 1"), "ok");
    const auto r = s.Troca(esteira::QuadroD(2, 0x70, {20, 4}), t += 2s);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NE(esteira::XorD(r[0].data(), 6), r[0][6]);
}

TEST(QueuedTreadmillModel, Model9EchoesWhatItAppliedAndIgnoresBadFrames)
{
    Simulada s(9);
    EXPECT_EQ(s.m.Baud(), 4800);
    auto ruim = esteira::QuadroVelocidadeE(9);
    ruim[7] = '9';
    struct Caso {
        TQuadro quadro;
        std::vector<sim::Bytes> resposta;
        double kmh;
        double grau;
        bool andando;
    } casos[] = {
        {esteira::QuadroPartidaE(), {Texto(";2GO00:")}, 0, 0, true},
        {esteira::QuadroVelocidadeE(12.5f), {Texto(";2V012580:")}, 12.5, 0, true},
        {esteira::QuadroInclinacaoE(6.3f), {esteira::QuadroE("E0065")}, 12.5, 6.5, true}, // 0.5 % steps
        {esteira::QuadroInclinacaoE(6.2f), {esteira::QuadroE("E0060")}, 12.5, 6.0, true},
        {ruim, {}, 12.5, 6.0, true},
        {esteira::QuadroParadaE(), {Texto(";2ST17:")}, 0, 6.0, false},
    };
    sim::Time t = 0s;
    for (const auto &c : casos) {
        SCOPED_TRACE(testing::PrintToString(c.quadro));
        EXPECT_EQ(s.Troca(c.quadro, t += 2s), c.resposta);
        EXPECT_NEAR(s.m.State().speedKmh, c.kmh, 1e-9);
        EXPECT_DOUBLE_EQ(s.m.State().gradePct, c.grau);
        EXPECT_EQ(s.m.State().moving, c.andando);
    }
    EXPECT_EQ(s.m.State().badFrames, 1);
    // Every echo passes the driver's validity rule; "wrong" breaks it.
    EXPECT_EQ(s.m.Command("wrong 1"), "ok");
    const auto r = s.Troca(esteira::QuadroVelocidadeE(3), t += 2s);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FALSE(esteira::RespostaValidaE(r[0].data(), r[0].size()));
    EXPECT_THROW(sim::QueuedTreadmillModel(sim::QueuedTreadmillModel::Options{7}), std::invalid_argument);
}

// The harness commands both treadmill simulators answer: what each model offers, and the lines
// that are refused.
TEST(QueuedTreadmillModel, HarnessCommandsOfBothTreadmillSimulators)
{
    sim::TreadmillModel a(sim::TreadmillModel::Options{6});
    sim::QueuedTreadmillModel d(sim::QueuedTreadmillModel::Options{8}), e(sim::QueuedTreadmillModel::Options{9});
    struct Caso {
        sim::DeviceModel &modelo;
        const char *linha, *resposta;
    } casos[] = {
        {a, "noack 2", "ok"},   {a, "wrong 1", "ok"},     {a, "ackdelay 70", "ok"}, {a, "startup 0", "ok"},
        {a, "nak 1", ""},       {a, "noack -1", ""},      {a, "noack", ""},         {a, "notes", "none"},
        {d, "nak 1", "ok"},     {d, "startup 1", ""},     {d, "wrong 1", "ok"},     {e, "nak 1", ""},
        {e, "ackdelay 0", "ok"}, {e, "noack x", ""},      {e, "", ""},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.linha);
        EXPECT_EQ(c.modelo.Command(c.linha), c.resposta);
    }
    EXPECT_EQ(a.Command("state"), a.StateText());
    EXPECT_EQ(e.Command("state"), "model 9 speed 0.00 grade 0.0 moving 0 frames 0 resets 0 bad 0");
}
