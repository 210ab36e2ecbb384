#pragma once
// The end requests of the desktop and the terminal (SIGTERM, SIGINT, SIGHUP) as calls on the
// window thread. The three signals are blocked in every thread and read from a signal file
// descriptor, so no handler that a library installs later (the database client installs its
// own) can take them.

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace platform::system {

// Main thread, first thing in main, before any other thread exists: blocks the three signals in
// this thread and so in every thread made later. Processes the program starts inherit the block.
void BloqueiaSinaisDeTermino();

class SinaisDeTermino : public QObject {
    Q_OBJECT
public:
    // Window thread, with a Qt application. `aoReceber` runs on the window thread with the
    // signal's number, once per signal received (also inside local event loops: message boxes).
    // Without BloqueiaSinaisDeTermino the signals keep their default action and nothing is read.
    explicit SinaisDeTermino(std::function<void(int sinal)> aoReceber, QObject *parent = nullptr);
    ~SinaisDeTermino() override;
    bool Ativo() const { return fd_ >= 0; }

private:
    void Le();
    std::function<void(int)> aoReceber_;
    int fd_ = -1;
    QSocketNotifier *notificador_ = nullptr;
};

} // namespace platform::system
