#pragma once
// The patient dialog as the main window drives it: New and Open make one through the factory,
// show it in new-patient or search mode and act on its modal result (-1 new stress test, -4
// new resting ECG, -3 open the exam it made current, anything else no exam). The program's
// factory makes the real dialog; tests install their own.
//
// Window thread only. The window owns the dialog the factory returns and frees it after the
// answer.

#include <QWidget>
#include <functional>
#include <memory>

class IFrmPaciente2 {
public:
    virtual ~IFrmPaciente2() = default;
    // Shows the dialog modally in new-patient mode; returns its modal result.
    virtual int NovoPaciente() = 0;
    // Shows the dialog modally in search mode (patients reloaded); returns its modal result.
    virtual int AbrirPaciente() = 0;
    // Set after construction; cleared: the dialog offers no new exam.
    bool PermiteNovoExame = true;
};

using FabricaFrmPaciente2 = std::function<std::unique_ptr<IFrmPaciente2>(QWidget *owner)>;

// The factory New and Open use; empty: no dialog can be made, and the command does nothing.
FabricaFrmPaciente2 &FabricaDoFrmPaciente2();

// Window thread, once at start-up: New and Open make the real patient dialog.
void InstalaFrmPaciente2();
