// The simulated cycle ergometer, fed bytes directly.
#include "tools/sim/CycleModel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;
using sim::Bytes;
using sim::CycleModel;

void Send(CycleModel &m, const Bytes &bytes, sim::Time now = 0s) { m.Receive(bytes.data(), bytes.size(), now); }

std::vector<Bytes> AdvanceTo(CycleModel &m, sim::Time now)
{
    std::vector<Bytes> frames;
    m.Advance(now, frames);
    return frames;
}

Bytes Frame(const std::string &text) { return Bytes(text.begin(), text.end()); }

TEST(CycleModel, KeepsTheLastLoad)
{
    struct Case {
        Bytes bytes;
        std::string load;
    } cases[] = {
        {{0xA0, '0', '1', '0', '0'}, "100 W"},
        {{0xA0, '1', '2', '3', '5'}, "2,35 kgfm"},
        {{0xA0, '1', '0', '0', '5'}, "0,05 kgfm"},
        {{0xA0, '0', '1', '5', '0', 0xAA}, "0 W"},           // reset after a load
        {{0x55, 0xA0, '0', '0', '4', '0'}, "40 W"},          // noise before a frame
        {{0xA0, '0', '1', '5', '0', 0xA0, '7', '2', '0', '0'}, "150 W"}, // unreadable kind: ignored
    };
    for (const auto &c : cases) {
        CycleModel m;
        Send(m, c.bytes);
        EXPECT_EQ(m.Command("load"), c.load);
    }
}

TEST(CycleModel, LoadFrameSplitAcrossWrites)
{
    CycleModel m;
    Send(m, {0xA0, '0'});
    Send(m, {'2', '5', '0'});
    EXPECT_EQ(m.Command("load"), "250 W");
    EXPECT_EQ(m.LoadsReceived(), 1);
}

TEST(CycleModel, CadenceOnceASecond)
{
    CycleModel m;
    EXPECT_TRUE(AdvanceTo(m, 999ms).empty());
    EXPECT_EQ(m.NextDue(), sim::Time(1s));
    EXPECT_EQ(AdvanceTo(m, 1s), std::vector<Bytes>{Frame("B060000")});
    EXPECT_EQ(m.Command("cadence 75"), "75 rpm");
    EXPECT_EQ(AdvanceTo(m, 2500ms), std::vector<Bytes>{Frame("B075000")});
    // A stall of many seconds costs frames, it does not send a burst.
    EXPECT_EQ(AdvanceTo(m, 60s), std::vector<Bytes>{Frame("B075000")});
    EXPECT_EQ(m.Command("garble"), "garble");
    EXPECT_EQ(AdvanceTo(m, 61s), std::vector<Bytes>{Frame("B0?5000")});
    EXPECT_EQ(m.Command("cadence 1000"), "error: cadence 0..999");
    EXPECT_EQ(m.Command("speed"), "");
}

TEST(CycleModel, XoffForATimeAndUntilTold)
{
    CycleModel m;
    EXPECT_EQ(m.Command("xoff 200"), "xoff");
    EXPECT_EQ(AdvanceTo(m, 900ms), std::vector<Bytes>{{CycleModel::Xoff}});
    EXPECT_EQ(m.NextDue(), sim::Time(1s));
    EXPECT_EQ(AdvanceTo(m, 1100ms), (std::vector<Bytes>{Frame("B060000"), {CycleModel::Xon}}));

    m.Command("xoff");
    EXPECT_EQ(AdvanceTo(m, 1500ms), std::vector<Bytes>{{CycleModel::Xoff}});
    EXPECT_EQ(AdvanceTo(m, 1900ms), std::vector<Bytes>{});
    m.Command("xon");
    EXPECT_EQ(AdvanceTo(m, 1900ms), std::vector<Bytes>{{CycleModel::Xon}});
}

} // namespace
