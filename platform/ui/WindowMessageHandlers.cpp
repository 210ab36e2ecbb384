#include "platform/ui/WindowMessageHandlers.h"

#include "platform/ui/WindowMessage.h"

namespace platform::ui {

WindowMessageHandlers::WindowMessageHandlers(QObject *receiver) : QObject(receiver)
{
    receiver->installEventFilter(this);
}

void WindowMessageHandlers::On(unsigned message, Handler handler)
{
    if (handler)
        handlers_[message] = std::move(handler);
    else
        handlers_.erase(message);
}

bool WindowMessageHandlers::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != WindowMessageEvent::Type() || watched != parent())
        return false;
    const auto *message = static_cast<const WindowMessageEvent *>(event);
    const auto it = handlers_.find(message->Message());
    if (it == handlers_.end())
        return false; // the receiver's own event() may still want it
    // A copy: the handler may replace itself in the table while it runs.
    const Handler handler = it->second;
    handler(message->WParam(), message->LParam());
    return true;
}

} // namespace platform::ui
