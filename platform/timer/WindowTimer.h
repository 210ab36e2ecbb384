#pragma once
// The window timer: a periodic event on a clock whose ticks are delivered on the thread of the
// timer's object (the window thread), between the other events of that thread, the way the
// class library's timer sends its timer message. As with that message, a tick that is still
// waiting to be delivered absorbs the next ones: a busy window thread gets one late tick, never
// a burst. With a virtual clock the ticks fall due as the test moves the clock and run when the
// window thread next handles its events.
//
// Threads: every member on the object's thread (the window thread). The clock must outlive the
// timer; the parent, when given, owns it.

#include "platform/timer/Clock.h"

#include <QObject>

#include <atomic>
#include <functional>

namespace platform::timer {

class WindowTimer : public QObject {
public:
    explicit WindowTimer(QObject *parent = nullptr, Clock &clock = Clock::steady());
    // Stops the periodic event; a tick posted before runs nothing.
    ~WindowTimer() override;
    WindowTimer(const WindowTimer &) = delete;
    WindowTimer &operator=(const WindowTimer &) = delete;

    // The period in milliseconds (1000 at first); a change restarts a running timer.
    int Interval() const { return interval_; }
    void SetInterval(int ms);
    // The handler of each tick; empty: ticks do nothing.
    void SetOnTimer(std::function<void()> handler) { onTimer_ = std::move(handler); }
    // Starting counts the first period from now; stopping drops a tick not yet delivered.
    bool Enabled() const { return event_ != 0; }
    void SetEnabled(bool enabled);

    Clock &clock() const { return clock_; }

private:
    void Deliver(unsigned generation);

    Clock &clock_;
    int interval_ = 1000;
    EventId event_ = 0;
    unsigned generation_ = 0; // which start a posted tick belongs to
    std::atomic<bool> posted_{false};
    std::function<void()> onTimer_;
};

} // namespace platform::timer
