#pragma once
// TNaxTimer: the periodic millisecond timer component. Its handler runs on the clock's
// dispatcher thread, not on the window thread, so a handler only does thread-safe work (count,
// set flags, post window messages) and leaves drawing and controls to the window thread.

#include "platform/timer/Clock.h"

#include <QObject>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TNaxTimer : public QObject {
public:
    // The OnTimer notification; the sender is the timer.
    using TNotifyEvent = std::function<void(TNaxTimer *Sender)>;

    // Window thread. Stopped, Intervalo 1000, no handler. The owner (may be null) deletes the
    // timer with itself; ticks come from `clock`, which must outlive the timer.
    explicit TNaxTimer(QObject *AOwner,
                       platform::timer::Clock &clock = platform::timer::Clock::steady());
    // Window thread. The same, with Intervalo = interval and OnTimer = handler (an empty handler
    // leaves OnTimer unassigned). The timer is not started.
    TNaxTimer(QObject *AOwner, TNotifyEvent handler, int interval,
              platform::timer::Clock &clock = platform::timer::Clock::steady());
    // Window thread, or from inside the timer's own handler when the timer has no owner (an
    // owner's list of children belongs to the owner's thread). Stops the timer and returns only
    // when no tick can run any more: it waits for a tick running on another thread; called from
    // inside a tick, that tick is the last and must not touch the timer after this returns.
    // An owner whose handler touches the owner's own members stops the timer in its own
    // destructor: the owner deletes its children only after its members are gone.
    ~TNaxTimer() override;

    // The members below: window thread or the timer's own handler; calls from both at once are
    // safe. A stop made on one of them is final for the other.

    // True while the periodic event runs.
    bool Habilitado() const;
    // Period in milliseconds.
    int Intervalo() const;
    // A copy of the handler; empty when unassigned.
    TNotifyEvent OnTimer() const;
    // The period resolution asked of the timer device, in ms; 0 when its capabilities could
    // not be read.
    int Resolucao() const;

    // True starts the timer (the flag is set only if that succeeds), false stops it.
    void AjustarFbHabilitado(bool value);
    // Stopped: stores the period. Running: stops, stores the period and starts again with it
    // (a period the timer cannot run, such as 0, leaves it stopped).
    void AjustarFiIntervalo(int value);
    // Assigns the handler; the next tick calls the new one.
    void AjustarOnTimer(TNotifyEvent handler);

    // Starts the periodic event and sets Habilitado: false when already running, when Intervalo
    // is below 1 or the clock refuses the period.
    bool Habilitar();
    // Stops the periodic event and clears Habilitado: false when it was not running. A stop
    // always ends the event: once it returns no new tick starts, and it has waited for a tick
    // running on another thread.
    bool Desabilitar();

private:
    // What the ticks share with the timer; a tick keeps it alive, so a tick that outlasts the
    // timer (one that destroyed it) still finds it.
    struct Shared {
        std::mutex mutex;
        std::condition_variable tickEnded;
        TNaxTimer *timer = nullptr; // null once the timer is being destroyed
        std::shared_ptr<const TNotifyEvent> handler;
        std::vector<std::thread::id> runningTicks;
    };

    static void tick(const std::shared_ptr<Shared> &shared);

    platform::timer::Clock &clock_;
    const std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    // Guarded by shared_->mutex.
    bool FbHabilitado = false;
    int FiIntervalo = 1000;
    platform::timer::EventId IdTimer = 0;
    int FiResolucao = 0;
};
