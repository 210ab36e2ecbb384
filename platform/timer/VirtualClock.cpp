#include "platform/timer/VirtualClock.h"

#include <algorithm>

namespace platform::timer {

using std::chrono::nanoseconds;

VirtualClock::VirtualClock(std::optional<Capabilities> capabilities)
    : capabilities_(capabilities)
{
}

nanoseconds VirtualClock::now() const
{
    return nanoseconds(now_.load());
}

std::optional<Capabilities> VirtualClock::capabilities() const
{
    return capabilities_;
}

void VirtualClock::advance(nanoseconds by)
{
    if (by <= nanoseconds::zero())
        return;
    if (advancer_.load() == std::this_thread::get_id()) {
        now_ += by.count();
        return;
    }

    std::lock_guard turn(advancing_);
    advancer_ = std::this_thread::get_id();
    struct Release {
        std::atomic<std::thread::id> &advancer;
        ~Release() { advancer = std::thread::id(); }
    } release{advancer_};

    std::unique_lock lock(mutex_);
    const nanoseconds target = now() + by;
    for (;;) {
        const auto next = nextDeadline();
        if (!next || *next > std::max(target, now()))
            break;
        now_ = std::max(now(), *next).count();
        runDue(lock, now());
    }
    now_ = std::max(now(), target).count();
}

} // namespace platform::timer
