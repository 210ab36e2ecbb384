#pragma once
// The millisecond clock of the system and its periodic events: the stand-in for the multimedia
// timer and the tick count. Each clock runs the callbacks of its events one at a time, on its own
// dispatcher (a thread for the real clock, the caller of advance for the virtual clock).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace platform::timer {

// Identifies a periodic event; 0 is never a valid event.
using EventId = std::uint32_t;

using TickCallback = std::function<void()>;

// The timer device capabilities: the shortest and longest period in milliseconds.
struct Capabilities {
    int minPeriod = 1;
    int maxPeriod = 1000000;
};

// Periods a clock accepts, whatever its reported capabilities say.
inline constexpr int kMinPeriodMs = 1;
inline constexpr int kMaxPeriodMs = 1000000;

// A monotonic clock with periodic events on absolute deadlines: the n-th tick of an event
// started at t with period p is due at t + n*p, so ticks do not drift however long each
// callback takes. A tick that comes late by less than a period still fires at once; when the
// dispatcher falls behind by a whole period or more (a callback that ran long, a stalled
// machine), the missed ticks are dropped and the event goes on from the latest grid point that
// is already due, which fires at once: a stall costs ticks but never produces a burst of
// catch-up ticks (the ramps count ticks, and a burst would be a burst of speed changes).
class Clock {
public:
    Clock(const Clock &) = delete;
    Clock &operator=(const Clock &) = delete;
    virtual ~Clock();

    // Any thread. Time since an arbitrary origin; never goes back.
    virtual std::chrono::nanoseconds now() const = 0;

    // Any thread. The tick count: whole milliseconds of now().
    std::int64_t nowMs() const;

    // Any thread. The timer device capabilities; empty when they cannot be read.
    virtual std::optional<Capabilities> capabilities() const;

    // Any thread. Starts a periodic event whose callback runs on this clock's dispatcher; the
    // first tick is due one period from now. Returns 0 (and starts nothing) when the period is
    // outside kMinPeriodMs..kMaxPeriodMs or the callback is empty. The clock owns the callback
    // until the event ends. A callback that throws has the exception reported on standard error
    // and dropped; the event goes on.
    EventId startPeriodic(int periodMs, TickCallback callback);

    // Any thread. Ends the event: no callback of it starts after this call. Returns only when
    // its callback is not running any more, except when called from inside that very callback,
    // where it returns at once and the running callback is the event's last. Returns false
    // when the event had already ended (or never existed); it still waits for a callback of
    // it that is running. A callback must not wait for a thread that is inside kill().
    bool kill(EventId id);

    // The process-wide real clock with its dispatcher thread, created on first use and ended
    // at exit. Any thread; owned by the process.
    static Clock &steady();

protected:
    Clock() = default;

    struct Event {
        EventId id = 0;
        std::chrono::nanoseconds period{};
        std::chrono::nanoseconds deadline{};
        TickCallback callback;
        bool ended = false;
        bool running = false;
        std::thread::id runner;
    };

    // With mutex_ held. The earliest deadline of the running events, if any.
    std::optional<std::chrono::nanoseconds> nextDeadline() const;

    // With mutex_ held through `lock`. Runs the callback of the earliest event due at `time`
    // (ties in start order), releasing the lock while it runs, then schedules its next tick.
    // False when none is due.
    bool runDue(std::unique_lock<std::mutex> &lock, std::chrono::nanoseconds time);

    // Tells the dispatcher that the set of events changed. With mutex_ held.
    virtual void eventsChanged() {}

    mutable std::mutex mutex_;

private:
    std::map<EventId, std::shared_ptr<Event>> events_;
    std::condition_variable callbackDone_;
    EventId lastId_ = 0;
};

} // namespace platform::timer
