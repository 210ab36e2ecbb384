#pragma once
// A clock for tests: time stands still until advance() moves it, and the ticks that fall due
// run on the thread that moves it, in deadline order, so a test replays hours in milliseconds
// and always sees the same sequence.

#include "platform/timer/Clock.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::timer {

class VirtualClock final : public Clock {
public:
    // Any thread. Time starts at zero; `capabilities` is what the timer device reports
    // (empty: reading them fails). Owned by the caller; it must outlive its events' users.
    explicit VirtualClock(std::optional<Capabilities> capabilities = Capabilities{});

    // Any thread.
    std::chrono::nanoseconds now() const override;
    std::optional<Capabilities> capabilities() const override;

    // Any thread; calls from different threads take turns. Moves time forward by `by` and runs,
    // on the calling thread, every tick due up to the new time, each with now() at its deadline
    // (ties in start order). Called from inside a tick it only moves time, as a callback that
    // takes that long would: the dispatcher is busy, so what falls due meanwhile runs late,
    // after the tick returns, under the clock's rule for late ticks.
    void advance(std::chrono::nanoseconds by);

    // Any thread. True on the thread that is moving this clock, which is then inside one of its
    // ticks (advance runs nothing else).
    bool insideTick() const;

    // Any thread. `hook` is called on the moving thread each time this clock's time moves (before
    // a due tick runs, at the end of an advance, and for each move from inside a tick), with the
    // new time and without the clock's lock; an empty hook removes it. A simulator bench uses it
    // to let its devices answer at the time they are asked, also while a tick waits for them.
    // The hook must not advance the clock.
    void setTimeHook(std::function<void(std::chrono::nanoseconds)> hook);

    // Any thread. Blocks until the time changes from `seen` or `realLimit` of real time passes.
    void waitForMove(std::chrono::nanoseconds seen, std::chrono::nanoseconds realLimit) const;

private:
    void moved();


    std::optional<Capabilities> capabilities_;
    std::atomic<std::int64_t> now_{0};
    std::mutex advancing_;
    std::atomic<std::thread::id> advancer_{};
    mutable std::mutex hookMutex_;
    std::shared_ptr<const std::function<void(std::chrono::nanoseconds)>> hook_;
    mutable std::mutex moveMutex_;
    mutable std::condition_variable moveWake_;
};

} // namespace platform::timer
