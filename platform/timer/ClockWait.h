#pragma once
// Waits measured on a clock, for any thread: a pause, and a wait for a condition with a time-out.
// On a real clock they sleep. On a VirtualClock they end when the clock reaches their deadline,
// however it gets there; a wait made inside one of that clock's ticks moves the clock itself, a
// millisecond at a time, as the tick would by taking that long, so a tick's polling wait times
// out in virtual time instead of holding the clock still forever.
//
// The device drivers wait through these (or waitWithMessages on the window thread), on the
// driver's clock, never with a bare sleep.

#include "platform/timer/Clock.h"

#include <chrono>
#include <functional>

namespace platform::timer {

// How long one step of a wait may block in real time, and how far a wait inside a virtual
// clock's tick moves that clock per step.
inline constexpr std::chrono::milliseconds kWaitStep{1};

// Any thread. The general form: calls `check(maxBlock)` until it returns true (true) or `timeout`
// of `clock` has passed (false). `check` may block up to `maxBlock` of real time waiting for what
// it looks for (a poll on a file, a condition variable); it is called at least once, also with
// a time-out of zero.
bool waitOnClock(Clock &clock, std::chrono::nanoseconds timeout,
                 const std::function<bool(std::chrono::nanoseconds maxBlock)> &check);

// Any thread. Waits until `condition` holds (true) or `timeoutMs` of `clock` pass (false); the
// condition is checked first and then about every millisecond, and must not throw.
bool waitForCondition(const std::function<bool()> &condition, int timeoutMs, Clock &clock = Clock::steady());

// Any thread. Pauses for `ms` milliseconds of `clock`.
void pauseOn(int ms, Clock &clock = Clock::steady());

} // namespace platform::timer
