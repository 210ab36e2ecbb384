#include "platform/timer/WindowTimer.h"

#include <QMetaObject>

namespace platform::timer {

WindowTimer::WindowTimer(QObject *parent, Clock &clock) : QObject(parent), clock_(clock)
{
}

WindowTimer::~WindowTimer()
{
    SetEnabled(false);
}

void WindowTimer::SetInterval(int ms)
{
    interval_ = ms;
    if (Enabled()) {
        SetEnabled(false);
        SetEnabled(true);
    }
}

void WindowTimer::SetEnabled(bool enabled)
{
    if (!enabled) {
        if (event_ != 0) {
            // After kill no tick of this start posts any more; one already posted finds a
            // later generation and runs nothing.
            clock_.kill(event_);
            event_ = 0;
            ++generation_;
            posted_ = false;
        }
        return;
    }
    if (event_ != 0)
        return;
    const unsigned generation = generation_;
    event_ = clock_.startPeriodic(interval_, [this, generation] {
        // The clock's dispatcher: only post, and only when no tick is waiting.
        if (!posted_.exchange(true))
            QMetaObject::invokeMethod(this, [this, generation] { Deliver(generation); }, Qt::QueuedConnection);
    });
}

void WindowTimer::Deliver(unsigned generation)
{
    if (generation != generation_ || event_ == 0)
        return;
    posted_ = false;
    if (onTimer_)
        onTimer_();
}

} // namespace platform::timer
