#include "platform/timer/MessageWait.h"

#include "platform/timer/ClockWait.h"
#include "platform/timer/VirtualClock.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace platform::timer {

namespace {

thread_local bool waiting = false;

} // namespace

WaitResult waitWithMessages(const std::function<bool()> &condition, int timeoutMs, Clock &clock)
{
    if (waiting)
        return WaitResult::Refused;
    waiting = true;
    struct Guard {
        ~Guard() { waiting = false; }
    } guard;

    const auto deadline = clock.now() + std::chrono::milliseconds(timeoutMs);
    const auto holds = [&] { return condition && condition(); };
    if (holds())
        return WaitResult::Done;
    if (clock.now() >= deadline)
        return WaitResult::TimedOut;

    // Inside a tick of a virtual clock nobody else can move it: the wait takes the time itself,
    // a millisecond per pass of the loop, as the waits on a clock do.
    auto *virtualClock = dynamic_cast<VirtualClock *>(&clock);
    const bool insideTick = virtualClock != nullptr && virtualClock->insideTick();
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(insideTick ? 0 : 1);
    WaitResult result = WaitResult::TimedOut;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (holds()) {
            result = WaitResult::Done;
            loop.quit();
        } else if (clock.now() >= deadline) {
            loop.quit();
        } else if (insideTick) {
            virtualClock->advance(std::min<std::chrono::nanoseconds>(kWaitStep, deadline - clock.now()));
        }
    });
    poll.start();
    loop.exec();
    return result;
}

} // namespace platform::timer
