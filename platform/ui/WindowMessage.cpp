#include "platform/ui/WindowMessage.h"

#include <QCoreApplication>

namespace platform::ui {

QEvent::Type WindowMessageEvent::Type()
{
    // Registered once, on first use, whatever thread gets here first.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

WindowMessageEvent::WindowMessageEvent(unsigned message, quintptr wparam, qintptr lparam)
    : QEvent(Type()), message_(message), wparam_(wparam), lparam_(lparam)
{
}

bool PostMessage(QObject *receiver, unsigned message, quintptr wparam, qintptr lparam)
{
    if (receiver == nullptr)
        return false;
    QCoreApplication::postEvent(receiver, new WindowMessageEvent(message, wparam, lparam));
    return true;
}

} // namespace platform::ui
