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
        moved();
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
        if (*next > now()) {
            now_ = next->count();
            lock.unlock();
            moved();
            lock.lock();
            continue; // the hook may have started or ended events
        }
        runDue(lock, now());
    }
    const bool moves = target > now();
    now_ = std::max(now(), target).count();
    lock.unlock();
    if (moves)
        moved();
}

bool VirtualClock::insideTick() const
{
    return advancer_.load() == std::this_thread::get_id();
}

void VirtualClock::setTimeHook(std::function<void(nanoseconds)> hook)
{
    std::lock_guard lock(hookMutex_);
    if (hook)
        hook_ = std::make_shared<const std::function<void(nanoseconds)>>(std::move(hook));
    else
        hook_.reset();
}

void VirtualClock::moved()
{
    {
        std::lock_guard lock(moveMutex_);
    }
    moveWake_.notify_all();
    std::shared_ptr<const std::function<void(nanoseconds)>> hook;
    {
        std::lock_guard lock(hookMutex_);
        hook = hook_;
    }
    if (hook)
        (*hook)(now());
}

void VirtualClock::waitForMove(nanoseconds seen, nanoseconds realLimit) const
{
    std::unique_lock lock(moveMutex_);
    moveWake_.wait_for(lock, realLimit, [&] { return now() != seen; });
}

} // namespace platform::timer
