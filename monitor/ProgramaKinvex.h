#pragma once
// The workstation's run: the data module, the splash, the main window and the other long-lived
// forms, then the message loop. Main thread, once per process; a QApplication must exist.

#include <functional>

namespace platform::timer {
class Clock;
}

namespace kinvex {

// Exit codes of the run.
inline constexpr int CodigoFimPeloUsuario = 0;     // the user closed the window
inline constexpr int CodigoSemBaseDeDados = 1;     // the data module could not be made
inline constexpr int CodigoFalhaNoArranque = 4;    // an exception escaped the entry or the start-up

// Runs the workstation on `relogio` (the steady clock in the program) and returns its exit code.
int ExecutaKinvex(platform::timer::Clock &relogio);

// Tests: called after the main window is made, before the loop (null: none); may throw.
std::function<void()> &GatilhoDaEntrada();

} // namespace kinvex
