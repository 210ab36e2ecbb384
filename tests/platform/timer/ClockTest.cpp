// Periodic events on the virtual clock (deterministic) and a short run on the real one.
#include "platform/timer/SteadyClock.h"
#include "platform/timer/VirtualClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace platform::timer;

namespace {

// Busy-waits (with short sleeps) until `flag` is set; the tests that use it would hang, not
// pass, if it never were, so there is a generous cap.
void waitFor(const std::atomic<bool> &flag)
{
    for (int i = 0; i < 10000 && !flag; ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(flag.load());
}

} // namespace

TEST(VirtualClockTest, TicksStayOnTheAbsoluteGridWhateverTheSteps)
{
    VirtualClock clock;
    clock.advance(3ms);
    std::vector<std::int64_t> at;
    const EventId id = clock.startPeriodic(7, [&] { at.push_back(clock.nowMs()); });
    ASSERT_NE(id, 0u);
    for (int i = 0; i < 100; ++i)
        clock.advance(3ms);
    clock.advance(400ms);

    std::vector<std::int64_t> expected;
    for (std::int64_t t = 10; t <= 703; t += 7)
        expected.push_back(t);
    EXPECT_EQ(at, expected);
    EXPECT_EQ(clock.nowMs(), 703);
    EXPECT_TRUE(clock.kill(id));
}

TEST(VirtualClockTest, EventsRunInDeadlineOrderWithTiesInStartOrder)
{
    VirtualClock clock;
    std::vector<std::string> log;
    const EventId a = clock.startPeriodic(3, [&] { log.push_back("a" + std::to_string(clock.nowMs())); });
    const EventId b = clock.startPeriodic(5, [&] { log.push_back("b" + std::to_string(clock.nowMs())); });
    clock.advance(15ms);
    EXPECT_EQ(log, (std::vector<std::string>{"a3", "b5", "a6", "a9", "b10", "a12", "a15", "b15"}));
    clock.kill(a);
    clock.kill(b);
}

// A callback that takes long (advance from inside a tick moves time only) makes the next
// ticks late: less than a period late still fires at once; a whole period or more drops the
// missed ticks and fires once for the latest grid point, then goes on with the grid.
TEST(VirtualClockTest, LateTicksFireOnceAndKeepTheGrid)
{
    struct Case {
        int spentInFirstTick;
        std::vector<std::int64_t> ticks;
    };
    const Case cases[] = {
        {0, {10, 20, 30, 40, 50, 60}},
        {5, {10, 20, 30, 40, 50, 60}},
        {15, {10, 25, 30, 40, 50, 60}},
        {35, {10, 45, 50, 60}},
        {100, {10, 110}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spentInFirstTick);
        VirtualClock clock;
        std::vector<std::int64_t> at;
        const EventId id = clock.startPeriodic(10, [&] {
            at.push_back(clock.nowMs());
            if (at.size() == 1)
                clock.advance(std::chrono::milliseconds(c.spentInFirstTick));
        });
        clock.advance(60ms);
        EXPECT_EQ(at, c.ticks);
        clock.kill(id);
    }
}

TEST(VirtualClockTest, RefusesPeriodsOutsideTheDeviceRangeAndEmptyCallbacks)
{
    VirtualClock clock;
    for (int period : {0, -1, kMaxPeriodMs + 1})
        EXPECT_EQ(clock.startPeriodic(period, [] {}), 0u) << period;
    EXPECT_EQ(clock.startPeriodic(10, {}), 0u);
    for (int period : {kMinPeriodMs, kMaxPeriodMs})
        EXPECT_NE(clock.startPeriodic(period, [] {}), 0u) << period;
}

TEST(VirtualClockTest, KillEndsTheEventAndReportsWhetherItRan)
{
    VirtualClock clock;
    int ticks = 0;
    EventId self = 0;
    self = clock.startPeriodic(10, [&] {
        ++ticks;
        EXPECT_TRUE(clock.kill(self)); // from inside its own callback: no wait, no deadlock
    });
    int other = 0;
    const EventId id = clock.startPeriodic(10, [&] { ++other; });
    clock.advance(100ms);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(other, 10);

    EXPECT_TRUE(clock.kill(id));
    clock.advance(100ms);
    EXPECT_EQ(other, 10);
    EXPECT_FALSE(clock.kill(id));
    EXPECT_FALSE(clock.kill(self));
    EXPECT_FALSE(clock.kill(0));
}

// kill() from another thread returns only after the running callback has returned.
TEST(VirtualClockTest, KillWaitsForTheRunningCallback)
{
    VirtualClock clock;
    std::atomic<bool> entered{false}, release{false}, finished{false};
    const EventId id = clock.startPeriodic(10, [&] {
        entered = true;
        while (!release)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(10ms);
        finished = true;
    });
    std::thread dispatcher([&] { clock.advance(10ms); });
    waitFor(entered);
    release = true;
    EXPECT_TRUE(clock.kill(id));
    EXPECT_TRUE(finished);
    dispatcher.join();
}

// One short run on the real clock: only loose facts, never timing.
TEST(SteadyClockTest, TicksOnItsThreadAndStopsWhenKilled)
{
    SteadyClock clock;
    std::atomic<int> ticks{0};
    std::atomic<bool> onCaller{false};
    const auto caller = std::this_thread::get_id();
    const EventId id = clock.startPeriodic(10, [&] {
        onCaller = onCaller || std::this_thread::get_id() == caller;
        ++ticks;
    });
    ASSERT_NE(id, 0u);
    const auto start = clock.now();
    while (ticks < 3 && clock.now() - start < 10s)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(clock.kill(id));
    const int atKill = ticks;
    std::this_thread::sleep_for(50ms);
    EXPECT_GE(atKill, 3);
    EXPECT_EQ(ticks, atKill);
    EXPECT_FALSE(onCaller);
    EXPECT_GT(clock.nowMs(), 0);
}

TEST(SteadyClockTest, KillWaitsForTheRunningCallbackUnlessCalledFromIt)
{
    SteadyClock clock;
    std::atomic<bool> entered{false}, finished{false};
    const EventId slow = clock.startPeriodic(1, [&] {
        entered = true;
        std::this_thread::sleep_for(20ms);
        finished = true;
    });
    waitFor(entered);
    EXPECT_TRUE(clock.kill(slow));
    EXPECT_TRUE(finished);

    std::atomic<EventId> self{0};
    std::atomic<int> ticks{0};
    std::atomic<bool> killed{false};
    self = clock.startPeriodic(1, [&] {
        while (self.load() == 0)
            std::this_thread::yield();
        ++ticks;
        killed = clock.kill(self);
    });
    waitFor(killed);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ticks, 1);
}
