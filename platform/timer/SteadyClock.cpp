#include "platform/timer/SteadyClock.h"

#include <sys/prctl.h>

namespace platform::timer {

using std::chrono::steady_clock;

Clock &Clock::steady()
{
    static SteadyClock clock;
    return clock;
}

SteadyClock::SteadyClock()
{
    thread_ = std::thread([this] { dispatch(); });
}

SteadyClock::~SteadyClock()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::chrono::nanoseconds SteadyClock::now() const
{
    return steady_clock::now().time_since_epoch();
}

void SteadyClock::eventsChanged()
{
    wake_.notify_all();
}

void SteadyClock::dispatch()
{
    // The finest wake-up the kernel offers for this thread, for as long as it runs: the default
    // slack of 50 microseconds would add itself to every tick.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const auto next = nextDeadline();
        if (!next) {
            wake_.wait(lock);
            continue;
        }
        const auto time = now();
        if (*next > time) {
            wake_.wait_until(lock, steady_clock::time_point(
                                       std::chrono::duration_cast<steady_clock::duration>(*next)));
            continue;
        }
        runDue(lock, time);
    }
}

} // namespace platform::timer
