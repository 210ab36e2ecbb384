#include "platform/timer/ClockWait.h"

#include "platform/timer/VirtualClock.h"

#include <algorithm>
#include <thread>

namespace platform::timer {

using std::chrono::nanoseconds;

bool waitOnClock(Clock &clock, nanoseconds timeout, const std::function<bool(nanoseconds)> &check)
{
    auto *virtualClock = dynamic_cast<VirtualClock *>(&clock);
    const nanoseconds deadline = clock.now() + std::max(timeout, nanoseconds::zero());
    for (;;) {
        const nanoseconds now = clock.now();
        if (now >= deadline)
            return check(nanoseconds::zero());
        if (!virtualClock) {
            if (check(deadline - now))
                return true;
            continue;
        }
        if (virtualClock->insideTick()) {
            // Nobody else can move this clock now: the wait takes the time itself.
            if (check(nanoseconds::zero()))
                return true;
            virtualClock->advance(std::min<nanoseconds>(kWaitStep, deadline - now));
            continue;
        }
        if (check(kWaitStep))
            return true;
    }
}

bool waitForCondition(const std::function<bool()> &condition, int timeoutMs, Clock &clock)
{
    auto *virtualClock = dynamic_cast<VirtualClock *>(&clock);
    return waitOnClock(clock, std::chrono::milliseconds(timeoutMs), [&](nanoseconds maxBlock) {
        if (condition && condition())
            return true;
        if (maxBlock <= nanoseconds::zero())
            return false;
        if (condition)
            std::this_thread::sleep_for(std::min<nanoseconds>(maxBlock, kWaitStep));
        else if (virtualClock) // a pause: only the clock's move can end it
            virtualClock->waitForMove(virtualClock->now(), std::min<nanoseconds>(maxBlock, std::chrono::milliseconds(50)));
        else
            std::this_thread::sleep_for(maxBlock);
        return false;
    });
}

void pauseOn(int ms, Clock &clock)
{
    (void)waitForCondition({}, ms, clock);
}

} // namespace platform::timer
