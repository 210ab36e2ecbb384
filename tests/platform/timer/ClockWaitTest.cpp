// Waits on a clock: inside a virtual clock's tick they take the time themselves; outside they end
// when the clock reaches their deadline; on the real clock they sleep.
#include "platform/timer/ClockWait.h"
#include "platform/timer/SteadyClock.h"
#include "platform/timer/VirtualClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;
using namespace platform::timer;

TEST(ClockWaitTest, ATickPollingOnAVirtualClockEndsAtItsTimeOutInVirtualTime)
{
    VirtualClock clock;
    std::vector<std::chrono::nanoseconds> moves;
    clock.setTimeHook([&](std::chrono::nanoseconds now) { moves.push_back(now); });
    std::int64_t endedAt = -1;
    int polls = 0;
    bool result = true;
    const EventId id = clock.startPeriodic(10, [&] {
        if (endedAt >= 0)
            return;
        result = waitForCondition([&] { return ++polls < 0; }, 1000, clock);
        endedAt = clock.nowMs();
    });
    clock.advance(10ms);
    clock.kill(id);
    EXPECT_FALSE(result);
    EXPECT_EQ(endedAt, 1010);
    EXPECT_GE(polls, 1000);
    // The hook saw the tick's deadline and every millisecond the wait took.
    ASSERT_GE(moves.size(), 1001u);
    EXPECT_EQ(moves.front(), 10ms);
    EXPECT_EQ(moves.back(), 1010ms);
}

TEST(ClockWaitTest, OutsideATickAWaitEndsWhenTheClockReachesItsDeadline)
{
    VirtualClock clock;
    std::atomic<bool> entered{false}, done{false};
    bool result = true;
    std::thread waiter([&] {
        // The deadline is set before the condition is first checked.
        result = waitForCondition([&] { return entered.exchange(true) && false; }, 500, clock);
        done = true;
    });
    while (!entered)
        std::this_thread::yield();
    for (int i = 0; i < 499; ++i)
        clock.advance(1ms);
    EXPECT_FALSE(done); // 1 ms to go, however long the test takes here
    clock.advance(1ms);
    waiter.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(clock.nowMs(), 500);
}

TEST(ClockWaitTest, OnARealClockAConditionEndsTheWait)
{
    SteadyClock clock;
    std::atomic<bool> flag{false};
    std::thread setter([&] {
        std::this_thread::sleep_for(10ms);
        flag = true;
    });
    EXPECT_TRUE(waitForCondition([&] { return flag.load(); }, 600000, clock));
    setter.join();
    EXPECT_FALSE(waitForCondition([] { return false; }, 0, clock));
}
