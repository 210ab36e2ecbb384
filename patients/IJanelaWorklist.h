#pragma once
// What the worklist window uses of the exam monitor window: whether an acquisition unit is
// open, the monitoring button, the exam the window has open, and its send routine. The monitor
// window registers its implementation at start-up (RegistraJanelaWorklist); until one is
// registered the worklist window counts no unit as open and no exam as open, and sends nothing.
//
// Window thread only. One instance at a time; the registry does not own it.

class IJanelaWorklist {
public:
    virtual ~IJanelaWorklist() = default;
    // No acquisition unit is open (TpJanelaMonitorECG::SemEletro).
    virtual bool SemEletro() const = 0;
    // The monitoring button pSpeedButtonMonitor is down.
    virtual bool MonitorLigado() const = 0;
    // Puts the monitoring button down and runs its click action (may open the unit).
    virtual void LigaMonitor() = 0;
    // EXAMES.NUMEROEXAME of the exam the window has open (its rows cached), or 0 when none is.
    virtual int NumeroExameAberto() const = 0;
    // Sends the exam the exams dataset holds now, as the worklist window's "Enviar Todos" asks
    // (TpJanelaMonitorECG::EnviarExameDaWorklist).
    virtual void EnviarExameDaWorklist() = 0;
};

// Registers the window's implementation (null unregisters).
void RegistraJanelaWorklist(IJanelaWorklist *janela);
// The registered implementation, or null; not owned by the caller.
IJanelaWorklist *JanelaWorklist();
