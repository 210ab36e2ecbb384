// The wait that keeps window messages flowing: what ends it, and the refusal of a nested wait.
#include "platform/timer/MessageWait.h"
#include "platform/timer/VirtualClock.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;
using namespace platform::timer;

namespace {
constexpr int kLong = 60000; // a time-out no passing test reaches
}

TEST(MessageWaitTest, EndsWhenAMessageHandledDuringTheWaitMeetsTheCondition)
{
    bool replied = false;
    QTimer::singleShot(5, [&] { replied = true; });
    EXPECT_EQ(waitWithMessages([&] { return replied; }, kLong), WaitResult::Done);
}

TEST(MessageWaitTest, EndsWhenAnotherThreadSetsTheFlag)
{
    std::atomic<bool> calibrating{true};
    std::thread worker([&] {
        std::this_thread::sleep_for(10ms);
        calibrating.store(false, std::memory_order_release);
    });
    EXPECT_EQ(waitWithMessages([&] { return !calibrating.load(std::memory_order_acquire); }, kLong),
              WaitResult::Done);
    worker.join();
}

TEST(MessageWaitTest, TimesOutOnTheClockItIsGiven)
{
    // Real clock: a pause runs its course and messages are handled meanwhile.
    bool handled = false;
    QTimer::singleShot(0, [&] { handled = true; });
    EXPECT_EQ(pauseWithMessages(20), WaitResult::TimedOut);
    EXPECT_TRUE(handled);

    // Virtual clock: only the clock's time counts, however long the wait really takes.
    VirtualClock clock;
    QTimer::singleShot(0, [&] { clock.advance(999ms); });
    QTimer::singleShot(20, [&] { clock.advance(1ms); });
    EXPECT_EQ(waitWithMessages([] { return false; }, 1000, clock), WaitResult::TimedOut);
    EXPECT_EQ(clock.nowMs(), 1000);

    EXPECT_EQ(waitWithMessages([] { return true; }, 0), WaitResult::Done);
    EXPECT_EQ(waitWithMessages([] { return false; }, 0), WaitResult::TimedOut);
}

TEST(MessageWaitTest, RefusesAWaitNestedInAnotherOnTheSameThread)
{
    WaitResult nested = WaitResult::Done;
    bool done = false;
    QTimer::singleShot(0, [&] {
        nested = waitWithMessages([] { return true; }, kLong);
        done = true;
    });
    EXPECT_EQ(waitWithMessages([&] { return done; }, kLong), WaitResult::Done);
    EXPECT_EQ(nested, WaitResult::Refused);

    // The guard ends with the wait that set it.
    EXPECT_EQ(pauseWithMessages(0), WaitResult::TimedOut);
}
