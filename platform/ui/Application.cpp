#include "platform/ui/Application.h"

#include "platform/ui/ExceptionBoundary.h"

#include <exception>

namespace platform::ui {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    std::exception_ptr escaped;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        escaped = std::current_exception();
    }
    // Outside the catch clause: the handler may run a modal loop of its own.
    HandleEscapedException(receiver, escaped);
    return false;
}

} // namespace platform::ui
