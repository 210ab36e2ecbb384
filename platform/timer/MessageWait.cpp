#include "platform/timer/MessageWait.h"

#include <QEventLoop>
#include <QTimer>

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

    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(1);
    WaitResult result = WaitResult::TimedOut;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (holds()) {
            result = WaitResult::Done;
            loop.quit();
        } else if (clock.now() >= deadline) {
            loop.quit();
        }
    });
    poll.start();
    loop.exec();
    return result;
}

} // namespace platform::timer
