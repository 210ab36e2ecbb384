#pragma once
// The treadmill driver's waits and its semaphore.
//
// The semaphore is binary (initial and maximum count 1) and not a mutex: it is taken and given
// back by whichever thread runs the exchange, and its waits can nest on the window thread (an
// exchange lets window messages run, and a request handled meanwhile waits for it too). A wait
// for it on the window thread lets window messages run until it is obtained or the time
// passes, so a tick that holds it while waiting for a reply the window thread delivers can
// finish; nested inside another such wait, where a second message loop is refused, it waits
// plainly on the clock. Elsewhere (the timer thread) it polls on the clock.
//
// Threads: any; the window thread is the one given at construction. No widgets here.

#include "platform/timer/Clock.h"
#include "platform/timer/MessageWait.h"

#include <atomic>
#include <functional>
#include <thread>

namespace esteira {

// A wait for `condicao` of at most `ms` milliseconds of `relogio`: on `threadJanela` with
// window messages running (Refused inside another such wait); on any other thread a plain
// polling wait that never dispatches messages.
platform::timer::WaitResult Espera(platform::timer::Clock &relogio, std::thread::id threadJanela,
                                   const std::function<bool()> &condicao, int ms);

// The plain polling wait, for any thread: Done or TimedOut.
platform::timer::WaitResult EsperaSimples(platform::timer::Clock &relogio,
                                          const std::function<bool()> &condicao, int ms);

} // namespace esteira

class TSemaforoEsteira {
public:
    // Any thread. Free; `relogio` (which must outlive the semaphore) times the waits.
    TSemaforoEsteira(platform::timer::Clock &relogio, std::thread::id threadJanela);

    // Any thread. Takes the semaphore, waiting at most `ms` as described above; false when it
    // was not obtained.
    bool Aguarda(int ms);
    // Any thread. Takes it when free, without waiting.
    bool Tenta();
    // Any thread. Gives it back; giving back a free semaphore changes nothing.
    void Libera();
    // Any thread. Someone holds it.
    bool Ocupado() const { return ocupado_.load(); }

private:
    platform::timer::Clock &relogio_;
    const std::thread::id threadJanela_;
    std::atomic<bool> ocupado_{false};
};
