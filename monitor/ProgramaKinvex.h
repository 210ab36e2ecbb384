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
// The program pins the process to the first processor before the loop; a test process leaves
// itself as it is (fixaNoProcessador0 false).
int ExecutaKinvex(platform::timer::Clock &relogio, bool fixaNoProcessador0 = true);

// Tests: called after the main window is made, before the loop (null: none); may throw.
std::function<void()> &GatilhoDaEntrada();

} // namespace kinvex
