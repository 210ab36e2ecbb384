#pragma once
// The real clock: the steady (monotonic) system clock with one dispatcher thread that runs the
// callbacks of its events.

#include "platform/timer/Clock.h"

#include <condition_variable>
#include <thread>

namespace platform::timer {

class SteadyClock final : public Clock {
public:
    // Any thread. Starts the dispatcher thread. Owned by the caller; most code uses the
    // process-wide Clock::steady() instead of a clock of its own.
    SteadyClock();
    // Any thread but the dispatcher's. Drops the events still running and ends the thread.
    ~SteadyClock() override;

    // Any thread.
    std::chrono::nanoseconds now() const override;

protected:
    void eventsChanged() override;

private:
    void dispatch();

    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace platform::timer
