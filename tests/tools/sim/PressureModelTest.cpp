// The simulated blood-pressure monitor fed the program's bytes directly: what it answers, when,
// and how its options and kvsim's change the answer.
#include "tools/sim/PressureModel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;
using sim::Time;

void Send(sim::PressureModel &m, const std::string &text, Time now)
{
    m.Receive(reinterpret_cast<const std::uint8_t *>(text.data()), text.size(), now);
}

std::vector<std::string> Frames(sim::PressureModel &m, Time now)
{
    std::vector<sim::Bytes> frames;
    m.Advance(now, frames);
    std::vector<std::string> r;
    for (const auto &f : frames)
        r.emplace_back(f.begin(), f.end());
    return r;
}

const std::string Inicio = "INITR\n\r00000\n\r00000\n\r00000\n\r";

TEST(PressureModel, AnswersEachCommandAfterItsTime)
{
    sim::PressureModel m; // start delay 500 ms, measuring time 40 s
    EXPECT_EQ(m.Baud(), 2400);
    Send(m, "INIT\n\r", 1s);
    EXPECT_EQ(m.NextDue(), 1500ms);
    EXPECT_TRUE(Frames(m, 1499ms).empty());
    EXPECT_EQ(Frames(m, 1500ms), std::vector<std::string>{Inicio});

    Send(m, "DATA\n\r", 2s); // nothing measured yet
    EXPECT_EQ(Frames(m, 2s), std::vector<std::string>{"0000T\n\r00000\n\r00000\n\r00000\n\r"});

    Send(m, "STRT\n\r", 3s);
    EXPECT_EQ(m.NextDue(), 43s);
    EXPECT_TRUE(Frames(m, 42s).empty());
    EXPECT_EQ(Frames(m, 43s), std::vector<std::string>{"0000T\n\r00120\n\r00080\n\r00072\n\r"});
    Send(m, "DATA\n\r", 50s);
    EXPECT_EQ(Frames(m, 50s), std::vector<std::string>{"0000T\n\r00120\n\r00080\n\r00072\n\r"});

    // STOP and ENDD cancel a measurement under way; CLRR and unknown commands are not answered.
    for (const char *cancel : {"STOP", "ENDD"}) {
        Send(m, "STRT\n\r", 60s);
        Send(m, std::string(cancel) + "\n\r", 61s);
        Send(m, "CLRR\n\rXYZW\n\r", 62s);
        EXPECT_TRUE(Frames(m, 200s).empty()) << cancel;
        EXPECT_FALSE(m.NextDue());
    }
    EXPECT_EQ(m.Heard().back(), "XYZW");
}

TEST(PressureModel, OptionsChangeValuesStatusAndDelivery)
{
    sim::PressureModel m;
    EXPECT_EQ(m.Command("values 135 85 101"), "ok");
    EXPECT_EQ(m.Command("status 1 0 E"), "ok");
    EXPECT_EQ(m.Command("measure 2"), "ok");
    EXPECT_EQ(m.Command("bytes 10"), "ok");
    for (const char *bad : {"values 120 80", "values 1000 80 72", "values a 80 72", "status 10 0 0", "bytes -1",
                            "silence maybe", "noise 0"})
        EXPECT_EQ(m.Command(bad).rfind("error:", 0), 0u) << bad;
    EXPECT_EQ(m.Command("unplug-the-moon"), "");

    Send(m, "STRT\n\r", 0s);
    const std::string reply = "0000T\n\r10135\n\r00085\n\rE0101\n\r";
    std::string joined;
    Time t = 2s;
    for (std::size_t i = 0; i < reply.size(); ++i, t += 10ms) {
        EXPECT_EQ(m.NextDue(), t);
        const auto frames = Frames(m, t);
        ASSERT_EQ(frames.size(), 1u);
        joined += frames[0];
    }
    EXPECT_EQ(joined, reply);

    // Silence: the measurement falls due and is lost; noise is sent at once.
    EXPECT_EQ(m.Command("bytes 0"), "ok");
    EXPECT_EQ(m.Command("silence on"), "ok");
    Send(m, "STRT\n\r", 10s);
    EXPECT_TRUE(Frames(m, 20s).empty());
    EXPECT_EQ(m.Command("silence off"), "ok");
    EXPECT_EQ(m.Command("noise 300"), "ok");
    const auto noise = Frames(m, 20s);
    ASSERT_EQ(noise.size(), 1u);
    EXPECT_EQ(noise[0].size(), 300u);
}

TEST(PressureModel, KvsimOptionsAreItsDeviceCommands)
{
    sim::ModelOptions o;
    o.values = {{"values", "135/85/101"}, {"status", "1E0"}, {"measure", "2"}, {"model", "0"}};
    auto m = sim::MakePressureModel(o);
    Send(*m, "STRT\n\r", 0s);
    EXPECT_EQ(Frames(*m, 2s), std::vector<std::string>{"0000T\n\r10135\n\rE0085\n\r00101\n\r"});
    for (const auto &[key, value] : std::vector<std::pair<std::string, std::string>>{
             {"values", "120/80"}, {"status", "00"}, {"measure", "x"}, {"colour", "red"}}) {
        o.values = {{key, value}};
        EXPECT_THROW(sim::MakePressureModel(o), std::invalid_argument) << key;
    }
}

} // namespace
