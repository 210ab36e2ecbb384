#include "platform/ui/ExceptionBoundary.h"

#include "platform/text/Cp1252.h"
#include "platform/text/Errors.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform::ui {

namespace {

constexpr int fatalExitCode = 1;

ExceptionHandler &InstalledHandler()
{
    static ExceptionHandler handler;
    return handler;
}

std::mutex terminatorMutex;

ProcessTerminator &InstalledTerminator()
{
    static ProcessTerminator terminator;
    return terminator;
}

bool IsAbort(const std::exception_ptr &exception)
{
    try {
        std::rethrow_exception(exception);
    } catch (const EAbort &) {
        return true;
    } catch (...) {
        return false;
    }
}

bool OnWindowThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// Window thread: hands the exception to the application's handler. A handler that fails in
// turn leaves nowhere to report to, and the program ends.
void CallHandler(QObject *sender, std::exception_ptr exception)
{
    std::exception_ptr failure;
    try {
        // A copy: the handler may install another while it runs.
        const ExceptionHandler handler = InstalledHandler();
        if (handler)
            handler(sender, exception);
        else
            ShowException(sender, exception);
    } catch (const EAbort &) {
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qCritical("Kinvex: the exception handler failed on \"%s\": %s",
                  qUtf8Printable(ExceptionMessage(exception)), qUtf8Printable(ExceptionMessage(failure)));
        EndProcess(fatalExitCode);
    }
}

} // namespace

void HandleEscapedException(QObject *sender, std::exception_ptr exception)
{
    if (IsAbort(exception))
        return;
    if (OnWindowThread()) {
        CallHandler(sender, exception);
        return;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr) {
        qCritical("Kinvex: exception without an application: %s", qUtf8Printable(ExceptionMessage(exception)));
        EndProcess(fatalExitCode);
        return;
    }
    // The sender belongs to another thread and may be gone by the time the call runs.
    QMetaObject::invokeMethod(app, [exception] { CallHandler(nullptr, exception); }, Qt::QueuedConnection);
}

ExceptionHandler SetExceptionHandler(ExceptionHandler handler)
{
    ExceptionHandler previous = std::move(InstalledHandler());
    InstalledHandler() = std::move(handler);
    return previous;
}

QString ExceptionMessage(std::exception_ptr exception)
{
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception &e) {
        return text::fromCp1252(e.what());
    } catch (...) {
        return QStringLiteral("Exceção desconhecida.");
    }
}

void ShowException(QObject *, std::exception_ptr exception)
{
    MessageBox(ExceptionMessage(exception), QGuiApplication::applicationDisplayName(), MessageIcon::Error,
               MessageButtons::Ok);
}

ProcessTerminator SetProcessTerminator(ProcessTerminator terminator)
{
    std::lock_guard lock(terminatorMutex);
    ProcessTerminator previous = std::move(InstalledTerminator());
    InstalledTerminator() = std::move(terminator);
    return previous;
}

void EndProcess(int exitCode)
{
    ProcessTerminator terminator;
    {
        std::lock_guard lock(terminatorMutex);
        terminator = InstalledTerminator();
    }
    if (terminator) {
        terminator(exitCode);
        return;
    }
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

} // namespace platform::ui
