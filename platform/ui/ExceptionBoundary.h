#pragma once
// The one place where exceptions that escape event handlers end up. A silent abort
// (platform::EAbort) is swallowed; any other exception goes to the application's exception
// handler on the window thread. The default handler shows the exception's message in an
// error box under the application's title; the database error reporting installs its own.
// When the handler itself fails, the program ends through the fatal path. No widgets here.

#include <QString>
#include <exception>
#include <functional>

class QObject;

namespace platform::ui {

// sender: the object whose event raised the exception (null when it is not known).
using ExceptionHandler = std::function<void(QObject *sender, std::exception_ptr exception)>;

// Window thread. Installs the handler and returns the one it replaces; an empty handler puts
// back the default one.
ExceptionHandler SetExceptionHandler(ExceptionHandler handler);

// Window thread. The default handler: the message in an error box under the application's
// display name.
void ShowException(QObject *sender, std::exception_ptr exception);

// Any thread. The exception's message: what() read as Windows-1252, or a fixed text for an
// exception that is no std::exception.
QString ExceptionMessage(std::exception_ptr exception);

// Any thread. Deals with an exception that escaped an event handler, as above: at once on the
// window thread, from any other thread by a queued call to the window thread.
void HandleEscapedException(QObject *sender, std::exception_ptr exception);

// Ends the process at once with the exit code; the default flushes the standard streams and
// exits without running destructors (other threads may still be working). Tests install
// their own. Any thread; returns the terminator it replaces (empty restores the default).
using ProcessTerminator = std::function<void(int exitCode)>;
ProcessTerminator SetProcessTerminator(ProcessTerminator terminator);

// Any thread. Calls the installed terminator; returns only if a test's terminator returns.
void EndProcess(int exitCode);

} // namespace platform::ui
