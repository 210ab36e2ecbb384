#include "components/TNaxTimer.h"

#include <algorithm>

using platform::timer::Clock;

TNaxTimer::TNaxTimer(QObject *AOwner, Clock &clock)
    : QObject(AOwner), clock_(clock)
{
    shared_->timer = this;
    // The finest period the device offers, never below 1 ms.
    if (const auto caps = clock_.capabilities())
        FiResolucao = std::min(std::max(caps->minPeriod, 1), caps->maxPeriod);
}

TNaxTimer::TNaxTimer(QObject *AOwner, TNotifyEvent handler, int interval, Clock &clock)
    : TNaxTimer(AOwner, clock)
{
    FiIntervalo = interval;
    if (handler)
        shared_->handler = std::make_shared<const TNotifyEvent>(std::move(handler));
}

TNaxTimer::~TNaxTimer()
{
    Desabilitar();
    // Ticks of events stopped from inside a tick may still be running elsewhere.
    std::unique_lock lock(shared_->mutex);
    shared_->timer = nullptr;
    shared_->handler.reset();
    const auto self = std::this_thread::get_id();
    shared_->tickEnded.wait(lock, [&] {
        return std::all_of(shared_->runningTicks.begin(), shared_->runningTicks.end(),
                           [&](std::thread::id id) { return id == self; });
    });
}

bool TNaxTimer::Habilitado() const
{
    std::lock_guard lock(shared_->mutex);
    return FbHabilitado;
}

int TNaxTimer::Intervalo() const
{
    std::lock_guard lock(shared_->mutex);
    return FiIntervalo;
}

TNaxTimer::TNotifyEvent TNaxTimer::OnTimer() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->handler ? *shared_->handler : TNotifyEvent();
}

int TNaxTimer::Resolucao() const
{
    return FiResolucao;
}

void TNaxTimer::AjustarFbHabilitado(bool value)
{
    if (value)
        Habilitar();
    else
        Desabilitar();
}

void TNaxTimer::AjustarFiIntervalo(int value)
{
    const bool wasRunning = Desabilitar();
    {
        std::lock_guard lock(shared_->mutex);
        FiIntervalo = value;
    }
    if (wasRunning)
        Habilitar();
}

void TNaxTimer::AjustarOnTimer(TNotifyEvent handler)
{
    auto stored = handler ? std::make_shared<const TNotifyEvent>(std::move(handler)) : nullptr;
    std::lock_guard lock(shared_->mutex);
    shared_->handler.swap(stored);
    // The old handler is released after the lock, where a tick may still hold it.
}

bool TNaxTimer::Habilitar()
{
    std::lock_guard lock(shared_->mutex);
    if (FbHabilitado || FiIntervalo < 1)
        return false;
    IdTimer = clock_.startPeriodic(FiIntervalo, [shared = shared_] { tick(shared); });
    FbHabilitado = IdTimer != 0;
    return FbHabilitado;
}

bool TNaxTimer::Desabilitar()
{
    platform::timer::EventId id = 0;
    {
        std::lock_guard lock(shared_->mutex);
        if (!FbHabilitado)
            return false;
        id = IdTimer;
        IdTimer = 0;
        FbHabilitado = false;
    }
    // Outside the lock: the kill waits for a running tick, which takes the lock.
    clock_.kill(id);
    return true;
}

void TNaxTimer::tick(const std::shared_ptr<Shared> &shared)
{
    std::shared_ptr<const TNotifyEvent> handler;
    TNaxTimer *timer = nullptr;
    const auto self = std::this_thread::get_id();
    {
        std::lock_guard lock(shared->mutex);
        if (!shared->timer || !shared->handler)
            return;
        timer = shared->timer;
        handler = shared->handler;
        shared->runningTicks.push_back(self);
    }
    struct Finish {
        const std::shared_ptr<Shared> &shared;
        std::thread::id self;
        ~Finish()
        {
            {
                std::lock_guard lock(shared->mutex);
                auto &ticks = shared->runningTicks;
                ticks.erase(std::find(ticks.begin(), ticks.end(), self));
            }
            shared->tickEnded.notify_all();
        }
    } finish{shared, self};
    (*handler)(timer); // may destroy the timer; only `shared` is touched afterwards
}
