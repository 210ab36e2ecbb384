#include "platform/timer/Clock.h"

#include <cstdio>
#include <exception>

namespace platform::timer {

using std::chrono::nanoseconds;

Clock::~Clock() = default;

std::int64_t Clock::nowMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(now()).count();
}

std::optional<Capabilities> Clock::capabilities() const
{
    return Capabilities{kMinPeriodMs, kMaxPeriodMs};
}

EventId Clock::startPeriodic(int periodMs, TickCallback callback)
{
    if (periodMs < kMinPeriodMs || periodMs > kMaxPeriodMs || !callback)
        return 0;
    auto event = std::make_shared<Event>();
    event->period = std::chrono::milliseconds(periodMs);
    event->callback = std::move(callback);

    std::lock_guard lock(mutex_);
    do {
        ++lastId_;
    } while (lastId_ == 0 || events_.count(lastId_) != 0);
    event->id = lastId_;
    event->deadline = now() + event->period;
    events_.emplace(event->id, event);
    eventsChanged();
    return event->id;
}

bool Clock::kill(EventId id)
{
    std::shared_ptr<Event> event; // released after the lock, so the callback dies outside it
    std::unique_lock lock(mutex_);
    const auto it = events_.find(id);
    if (it == events_.end())
        return false;
    event = it->second;
    const bool wasLive = !event->ended;
    event->ended = true;
    eventsChanged();
    if (!event->running) {
        events_.erase(it);
        return wasLive;
    }
    // The dispatcher removes it when the running callback returns.
    if (event->runner != std::this_thread::get_id())
        callbackDone_.wait(lock, [&] { return !event->running; });
    return wasLive;
}

std::optional<nanoseconds> Clock::nextDeadline() const
{
    std::optional<nanoseconds> next;
    for (const auto &[id, event] : events_) {
        if (!event->ended && (!next || event->deadline < *next))
            next = event->deadline;
    }
    return next;
}

bool Clock::runDue(std::unique_lock<std::mutex> &lock, nanoseconds time)
{
    std::shared_ptr<Event> due;
    for (const auto &[id, event] : events_) {
        if (!event->ended && event->deadline <= time && (!due || event->deadline < due->deadline))
            due = event;
    }
    if (!due)
        return false;

    due->running = true;
    due->runner = std::this_thread::get_id();
    lock.unlock();
    try {
        due->callback();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kinvex: timer callback failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "kinvex: timer callback failed\n");
    }
    lock.lock();
    due->running = false;
    due->runner = {};
    callbackDone_.notify_all();

    if (!due->ended) {
        // Absolute grid: the next deadline follows from the previous one, not from the time the
        // callback ended. Behind by a whole period or more: drop the missed ticks and go on from
        // the latest grid point already due (it fires at once).
        nanoseconds next = due->deadline + due->period;
        const nanoseconds late = now() - next;
        if (late >= due->period)
            next += (late / due->period) * due->period;
        due->deadline = next;
        return true;
    }
    events_.erase(due->id);
    lock.unlock();
    due.reset();
    lock.lock();
    return true;
}

} // namespace platform::timer
