#pragma once
// Waiting in a test for what another thread does (a posted message, a frame, a reconnection, a
// timer that fires): the test waits for the condition itself, bounded in real time by a limit
// that a loaded machine meets, never for a fixed sleep or step. The caller then checks what it
// expects as before, so a wait that ran out fails with what was seen.
//
// Window thread (the test's thread, which runs Qt events).

#include <QCoreApplication>

#include <chrono>
#include <thread>

namespace testsupport {

// How long a test waits for another thread's work before it gives up.
inline constexpr std::chrono::milliseconds kEsperaPadrao{std::chrono::seconds(30)};

// Runs this thread's Qt events (posted messages, timers) until `condicao` holds (true) or
// `limite` of real time has passed (false). The condition is checked first.
template <typename Condicao>
bool EsperaAte(Condicao &&condicao, std::chrono::milliseconds limite = kEsperaPadrao)
{
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (!condicao()) {
        if (std::chrono::steady_clock::now() > fim)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace testsupport
