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

// A tick of a virtual clock that waits for a device's answer: nobody else can move the clock
// meanwhile, so the wait moves it; an answer due later in virtual time arrives, one that never
// comes times out on time.
TEST(MessageWaitTest, AWaitInsideAVirtualClocksTickMovesThatClock)
{
    VirtualClock clock;
    WaitResult respondeu = WaitResult::Refused, calado = WaitResult::Refused;
    std::chrono::nanoseconds fimRespondeu{}, fimCalado{};
    int ticks = 0;
    const auto id = clock.startPeriodic(100, [&] {
        if (ticks++ > 0)
            return;
        const auto inicio = clock.now();
        respondeu = waitWithMessages([&] { return clock.now() - inicio >= 50ms; }, 300, clock);
        fimRespondeu = clock.now() - inicio;
        calado = waitWithMessages([] { return false; }, 300, clock);
        fimCalado = clock.now() - inicio;
    });
    clock.advance(100ms);
    clock.kill(id);
    EXPECT_EQ(respondeu, WaitResult::Done);
    EXPECT_EQ(fimRespondeu, 50ms);
    EXPECT_EQ(calado, WaitResult::TimedOut);
    EXPECT_EQ(fimCalado, 350ms);
}
