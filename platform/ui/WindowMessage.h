#pragma once
// Posted window messages: a message number (WM_APP + n, see MessageNumbers.h) with two
// parameters, queued to a receiver and delivered on the receiver's thread in the order posted
// (per posting thread). All message numbers share one registered QEvent type; the number rides
// in the event.

#include <QEvent>
#include <QtGlobal>

class QObject;

namespace platform::ui {

// Created by PostMessage on the posting thread, read and deleted by Qt on the receiver's thread.
class WindowMessageEvent : public QEvent {
public:
    // Any thread. The event type every window message is delivered with.
    static QEvent::Type Type();

    WindowMessageEvent(unsigned message, quintptr wparam, qintptr lparam);

    unsigned Message() const { return message_; }
    quintptr WParam() const { return wparam_; }
    qintptr LParam() const { return lparam_; }

private:
    unsigned message_;
    quintptr wparam_;
    qintptr lparam_;
};

// Any thread. Queues the message for the receiver, which must outlive the call; returns false
// (and posts nothing) when the receiver is null. Delivery happens on the receiver's thread.
bool PostMessage(QObject *receiver, unsigned message, quintptr wparam, qintptr lparam);

} // namespace platform::ui
