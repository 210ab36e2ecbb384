// TNaxTimer on the virtual clock (deterministic), plus a short real run and a stress run of
// destruction against running ticks (meant for the ThreadSanitizer build).
#include "components/TNaxTimer.h"
#include "platform/timer/SteadyClock.h"
#include "platform/timer/VirtualClock.h"
#include "tests/support/Espera.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::timer::Capabilities;
using platform::timer::Clock;
using platform::timer::VirtualClock;

namespace {

class TNaxTimerTest : public ::testing::Test {
protected:
    // A handler that records the virtual time of each tick and checks the sender.
    TNaxTimer::TNotifyEvent recorder(TNaxTimer *&expectedSender)
    {
        return [this, &expectedSender](TNaxTimer *Sender) {
            EXPECT_EQ(Sender, expectedSender);
            ticks.push_back(clock.nowMs());
        };
    }

    VirtualClock clock;
    std::vector<std::int64_t> ticks;
};

void waitFor(const std::atomic<bool> &flag)
{
    for (int i = 0; i < 10000 && !flag; ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(flag.load());
}

} // namespace

TEST_F(TNaxTimerTest, StartsStoppedWithTheGivenPeriodAndHandler)
{
    TNaxTimer plain(nullptr, clock);
    EXPECT_FALSE(plain.Habilitado());
    EXPECT_EQ(plain.Intervalo(), 1000);
    EXPECT_FALSE(plain.OnTimer());

    TNaxTimer *self = nullptr;
    TNaxTimer timer(nullptr, recorder(self), 250, clock);
    self = &timer;
    EXPECT_FALSE(timer.Habilitado());
    EXPECT_EQ(timer.Intervalo(), 250);
    EXPECT_TRUE(timer.OnTimer());

    timer.AjustarFbHabilitado(true);
    EXPECT_TRUE(timer.Habilitado());
    clock.advance(1000ms);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{250, 500, 750, 1000}));
}

TEST_F(TNaxTimerTest, ResolutionIsTheDevicesFinestPeriodButAtLeastOneMs)
{
    struct Case {
        std::optional<Capabilities> caps;
        int resolucao;
    };
    const Case cases[] = {
        {Capabilities{1, 1000000}, 1},
        {Capabilities{0, 100}, 1},
        {Capabilities{5, 100}, 5},
        {Capabilities{5, 3}, 3},
        {std::nullopt, 0},
    };
    for (const Case &c : cases) {
        VirtualClock device(c.caps);
        TNaxTimer timer(nullptr, device);
        EXPECT_EQ(timer.Resolucao(), c.resolucao);
    }
}

TEST_F(TNaxTimerTest, APeriodTheTimerCannotRunLeavesItStopped)
{
    TNaxTimer *self = nullptr;
    for (int interval : {0, -1, -1000, platform::timer::kMaxPeriodMs + 1}) {
        TNaxTimer timer(nullptr, recorder(self), interval, clock);
        timer.AjustarFbHabilitado(true);
        EXPECT_FALSE(timer.Habilitado()) << interval;
        EXPECT_FALSE(timer.Habilitar()) << interval;
        clock.advance(2000ms);
    }
    EXPECT_TRUE(ticks.empty());
}

TEST_F(TNaxTimerTest, ChangingThePeriodRestartsARunningTimerAndOnlyStoresOnAStoppedOne)
{
    TNaxTimer *self = nullptr;
    TNaxTimer timer(nullptr, recorder(self), 100, clock);
    self = &timer;

    timer.AjustarFiIntervalo(40);
    EXPECT_FALSE(timer.Habilitado());
    EXPECT_EQ(timer.Intervalo(), 40);
    clock.advance(100ms);
    EXPECT_TRUE(ticks.empty());

    timer.AjustarFiIntervalo(100);
    timer.AjustarFbHabilitado(true); // at 100
    clock.advance(250ms);            // ticks at 200, 300
    timer.AjustarFiIntervalo(40);    // at 350: the new period counts from here
    EXPECT_TRUE(timer.Habilitado());
    clock.advance(100ms);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{200, 300, 390, 430}));

    timer.AjustarFiIntervalo(0); // restarting with a period it cannot run leaves it stopped
    EXPECT_FALSE(timer.Habilitado());
    clock.advance(100ms);
    EXPECT_EQ(ticks.size(), 4u);
}

TEST_F(TNaxTimerTest, EnablingTwiceStartsOneEventAndOneStopEndsIt)
{
    TNaxTimer *self = nullptr;
    TNaxTimer timer(nullptr, recorder(self), 100, clock);
    self = &timer;
    timer.AjustarFbHabilitado(true);
    timer.AjustarFbHabilitado(true);
    EXPECT_FALSE(timer.Habilitar());
    clock.advance(1000ms);
    EXPECT_EQ(ticks.size(), 10u);

    EXPECT_TRUE(timer.Desabilitar());
    EXPECT_FALSE(timer.Habilitado());
    EXPECT_FALSE(timer.Desabilitar());
    timer.AjustarFbHabilitado(false);
    clock.advance(1000ms);
    EXPECT_EQ(ticks.size(), 10u);
}

TEST_F(TNaxTimerTest, RunsWithoutAHandlerAndCallsAHandlerAssignedLater)
{
    TNaxTimer timer(nullptr, TNaxTimer::TNotifyEvent(), 50, clock);
    EXPECT_FALSE(timer.OnTimer());
    timer.AjustarFbHabilitado(true);
    EXPECT_TRUE(timer.Habilitado());
    clock.advance(200ms);

    TNaxTimer *self = &timer;
    timer.AjustarOnTimer(recorder(self));
    clock.advance(100ms);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{250, 300}));
}

TEST_F(TNaxTimerTest, NoTickAfterTheTimerOrItsOwnerIsDestroyed)
{
    TNaxTimer *self = nullptr;
    auto timer = std::make_unique<TNaxTimer>(nullptr, recorder(self), 10, clock);
    self = timer.get();
    timer->AjustarFbHabilitado(true);
    clock.advance(30ms);
    timer.reset();
    clock.advance(100ms);
    EXPECT_EQ(ticks.size(), 3u);

    auto owner = std::make_unique<QObject>();
    self = new TNaxTimer(owner.get(), recorder(self), 10, clock);
    self->AjustarFbHabilitado(true);
    clock.advance(30ms);
    owner.reset();
    clock.advance(100ms);
    EXPECT_EQ(ticks.size(), 6u);
}

// Stopping or destroying the timer from inside its own tick: that tick is the last one.
TEST_F(TNaxTimerTest, StopsOrIsDestroyedFromInsideItsOwnTick)
{
    TNaxTimer stopper(nullptr, [&](TNaxTimer *Sender) {
        ticks.push_back(clock.nowMs());
        Sender->AjustarFbHabilitado(false);
        EXPECT_FALSE(Sender->Habilitado());
    }, 10, clock);
    stopper.AjustarFbHabilitado(true);
    clock.advance(100ms);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{10}));
    EXPECT_FALSE(stopper.Habilitado());

    auto alive = std::make_shared<int>(0);
    auto *doomed = new TNaxTimer(nullptr, [&, alive](TNaxTimer *Sender) {
        ticks.push_back(clock.nowMs());
        if (ticks.size() == 4)
            delete Sender;
        ++*alive; // the handler itself outlives the timer until it returns
    }, 10, clock);
    doomed->AjustarFbHabilitado(true);
    clock.advance(100ms);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{10, 110, 120, 130}));
    EXPECT_EQ(alive.use_count(), 1);
}

// One short real run: only loose facts, never timing.
TEST(TNaxTimerRealClockTest, TicksOnTheTimerThreadAndStops)
{
    std::atomic<int> count{0};
    std::atomic<bool> onCaller{false};
    const auto caller = std::this_thread::get_id();
    TNaxTimer timer(nullptr, [&](TNaxTimer *) {
        onCaller = onCaller || std::this_thread::get_id() == caller;
        ++count;
    }, 10);
    timer.AjustarFbHabilitado(true);
    ASSERT_TRUE(testsupport::EsperaAte([&] { return count >= 3; })) << count << " ticks";
    timer.AjustarFbHabilitado(false);
    const int atStop = count;
    std::this_thread::sleep_for(30ms);
    EXPECT_GT(atStop, 0);
    EXPECT_EQ(count, atStop);
    EXPECT_FALSE(onCaller);
}

// The destructor waits for a tick running on the timer thread, also for a tick whose event
// was already replaced (the tick restarted its own timer before it went on working).
TEST(TNaxTimerRealClockTest, DestructionWaitsForTheRunningTick)
{
    for (bool restartInTick : {false, true}) {
        SCOPED_TRACE(restartInTick);
        std::atomic<bool> entered{false}, finished{false};
        auto *timer = new TNaxTimer(nullptr, [&](TNaxTimer *Sender) {
            if (entered.exchange(true))
                return;
            if (restartInTick)
                Sender->AjustarFiIntervalo(500);
            std::this_thread::sleep_for(20ms);
            finished = true;
        }, 1);
        timer->AjustarFbHabilitado(true);
        waitFor(entered);
        delete timer;
        EXPECT_TRUE(finished);
    }
}

// Many timers at 1 ms whose handler works on an object that dies with the owner right after
// the timer: no tick may touch it once the timer is gone (ThreadSanitizer sees a late write).
TEST(TNaxTimerRealClockTest, NoTickAfterDestructionUnderStress)
{
    struct Probe : QObject {
        using QObject::QObject;
        long sum = 0;
    };
    std::atomic<int> ticks{0}, lateTicks{0};
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        auto owner = std::make_unique<QObject>();
        auto gone = std::make_shared<std::atomic<bool>>(false);
        Probe *probe = nullptr;
        auto *timer = new TNaxTimer(owner.get(), [&, gone](TNaxTimer *) {
            if (*gone) {
                ++lateTicks;
                return;
            }
            for (int k = 0; k < 2000; ++k)
                probe->sum += k;
            ++ticks;
        }, 1);
        probe = new Probe(owner.get()); // after the timer: deleted after it
        QObject::connect(timer, &QObject::destroyed, [gone] { *gone = true; });
        timer->AjustarFbHabilitado(true);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        owner.reset();
    }
    EXPECT_EQ(lateTicks, 0);
    EXPECT_GT(ticks, 0);
}
