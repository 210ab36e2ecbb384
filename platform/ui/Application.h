#pragma once
// The application object of the programs: a QApplication whose event delivery runs inside the
// exception boundary (ExceptionBoundary.h), so no exception leaves an event handler into Qt.

#include <QApplication>

namespace platform::ui {

class Application : public QApplication {
    Q_OBJECT
public:
    // Main thread, once per process; argc and argv must outlive the object (as for QApplication).
    Application(int &argc, char **argv);

    // Any thread that delivers events.
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace platform::ui
