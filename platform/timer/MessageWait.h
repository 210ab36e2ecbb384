#pragma once
// The wait that keeps window messages flowing: the calling thread goes on dispatching its Qt
// events (paints, posted messages, timers, user input) until a condition holds or a time-out
// passes. Event handlers that run meanwhile may be entered again, as around any such wait.
//
// One wait per thread at a time: a wait started by a handler that runs inside another wait on
// the same thread is refused at once (WaitResult::Refused) without waiting or dispatching
// anything, because the inner loop would hold the outer one until the inner had finished; the
// caller treats a refusal like a time-out that came too early to have waited.
//
// On a VirtualClock, a wait made inside one of that clock's ticks moves the clock itself, a
// millisecond per pass of its loop, as the waits of ClockWait.h do.

#include "platform/timer/Clock.h"

#include <functional>

namespace platform::timer {

enum class WaitResult {
    Done,     // the condition held
    TimedOut, // the time passed first (or the application quit meanwhile)
    Refused,  // another wait is in progress on this thread
};

// A thread that runs Qt events (the window thread). Waits until `condition` returns true or
// `timeoutMs` milliseconds of `clock` have passed; the condition is checked first, then about
// every millisecond while events are dispatched, and must not throw. An empty condition never
// holds: the call is a pause.
[[nodiscard]] WaitResult waitWithMessages(const std::function<bool()> &condition, int timeoutMs,
                                          Clock &clock = Clock::steady());

// A thread that runs Qt events (the window thread). Lets events run for `ms` milliseconds of
// `clock`: TimedOut when the pause ran its course, Refused inside another wait.
[[nodiscard]] inline WaitResult pauseWithMessages(int ms, Clock &clock = Clock::steady())
{
    return waitWithMessages({}, ms, clock);
}

} // namespace platform::timer
