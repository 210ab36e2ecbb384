// The simulated treadmill, fed the driver's frames directly.
#include "devices/QuadrosEsteira.h"
#include "tools/sim/TreadmillModel.h"

#include <gtest/gtest.h>

using esteira::TQuadro;
using namespace std::chrono_literals;

namespace {

TQuadro Digitos(std::uint8_t comando, const char *d)
{
    return {comando, std::uint8_t(d[0]), std::uint8_t(d[1]), std::uint8_t(d[2]), std::uint8_t(d[3])};
}

} // namespace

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
