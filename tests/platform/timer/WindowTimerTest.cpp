// The window timer: ticks of the clock's dispatcher thread delivered on the window thread, one
// waiting tick absorbing the next ones, and nothing after a stop.
#include "platform/timer/MessageWait.h"
#include "platform/timer/VirtualClock.h"
#include "platform/timer/WindowTimer.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using namespace platform::timer;

TEST(WindowTimerTest, RealClockTicksRunOnTheWindowThreadUntilStopped)
{
    WindowTimer timer(nullptr, Clock::steady());
    timer.SetInterval(2);
    int ticks = 0;
    bool noutraThread = false;
    const auto janela = std::this_thread::get_id();
    timer.SetOnTimer([&] {
        ++ticks;
        noutraThread |= std::this_thread::get_id() != janela;
    });
    timer.SetEnabled(true);
    EXPECT_EQ(waitWithMessages([&] { return ticks >= 3; }, 60000), WaitResult::Done);
    EXPECT_FALSE(noutraThread);
    timer.SetEnabled(false);
    const int parado = ticks;
    (void)pauseWithMessages(20);
    EXPECT_EQ(ticks, parado);
}

TEST(WindowTimerTest, WaitingTickAbsorbsTheNextOnesAndAStopDropsIt)
{
    VirtualClock relogio;
    WindowTimer timer(nullptr, relogio);
    timer.SetInterval(100);
    int ticks = 0;
    timer.SetOnTimer([&] { ++ticks; });
    timer.SetEnabled(true);
    relogio.advance(550ms); // five ticks due while the window thread is busy
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 1);
    relogio.advance(100ms);
    timer.SetEnabled(false); // posted, not yet delivered
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 1);
    timer.SetEnabled(true);
    relogio.advance(99ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 1); // the period counts from the restart
    relogio.advance(1ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 2);
}
