#pragma once
// TWatchDog: the acquisition watchdog. A thread of its own wakes every 2 s of its clock and
// posts one check (Verifica) to the window thread: a unit whose link is lost (status 70) is
// reconnected (command 130, up to four attempts), acquisition is stopped after ten minutes
// without activity when the user asked for that, a faulty battery is announced once per
// activation, and the link-quality panels are coloured. What it needs of the main window comes
// through IJanelaWatchDog.
//
// Threads: every member is for the window thread (the one that constructs the object). The
// watchdog thread only sleeps on the clock and posts; it posts the next check only after the
// last has finished, so checks never pile up and never start inside one another (a reconnection
// runs on the window thread for seconds and lets window messages run meanwhile). The pause is
// cooperative: Suspende returns once the thread has stopped posting; a check still queued then
// does nothing when it arrives. The destructor ends and joins the thread, also while a check is
// queued or running (from a handler run inside the check's own waits); the check then stops at
// once and touches nothing more.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class IJanelaWatchDog;
namespace platform::timer { class Clock; }

class TWatchDog {
public:
    // The check's period: the thread sleeps this long (on its clock) before each check.
    static constexpr int PeriodoMs = 2000;
    // Reconnection attempts before the user is told.
    static constexpr int TentativasReconexao = 4;
    // Link-quality counts shown green (inclusive).
    static constexpr int QualidadeMinima = 1195;
    static constexpr int QualidadeMaxima = 1205;
    // Minutes without activity after which acquisition stops (when ticked).
    static constexpr int MinutosInatividade = 10;

    // Window thread. Created paused: nothing is checked before Ativa. `janela` must outlive the
    // watchdog. `relogio` is the clock the thread sleeps on (null: the process clock); not owned,
    // it outlives the watchdog.
    explicit TWatchDog(IJanelaWatchDog &janela, platform::timer::Clock *relogio = nullptr);
    // Window thread. Ends and joins the thread; a check queued or running stops doing anything.
    ~TWatchDog();
    TWatchDog(const TWatchDog &) = delete;
    TWatchDog &operator=(const TWatchDog &) = delete;

    // Window thread. Clears Parado and AvisoBateria and lets the checks run (the first one
    // PeriodoMs from now).
    void Ativa();
    // Window thread. Pauses the checks; returns once the thread has stopped posting. A check
    // already queued does nothing when it arrives; one running (the caller itself) goes on.
    void Suspende();
    // Window thread. Whether the checks are paused (created, Suspende, and not activated since).
    bool Suspenso() const;
    // Any thread. A check has been posted and has not finished yet.
    bool VerificacaoPendente() const;

    // Window thread. One check of the current unit, as the thread posts it (tests call it
    // directly).
    void Verifica();

    // Window thread. A stop or a reconnection is under way or has been done: blocks the
    // inactivity stop and a second reconnection. Set after an inactivity stop until Ativa.
    bool Parado = false;
    // Window thread. The battery warning has been shown since the last Ativa.
    bool AvisoBateria = false;
    // Window thread. No exam is open; the main window clears it when it opens, starts or takes
    // from the worklist an exam, and sets it when it closes one.
    bool SemExame = true;

private:
    class Receptor;
    friend class Receptor;

    void Execute();
    // Window thread: a posted check arrived.
    void VerificacaoEntregue();
    void VerificaLigacao(class TEletro &u, const std::shared_ptr<bool> &vivo);

    IJanelaWatchDog &Janela;
    platform::timer::Clock &Relogio;
    // Cleared by the destructor: a check running meanwhile stops after its current call.
    std::shared_ptr<bool> Vivo = std::make_shared<bool>(true);
    Receptor *Destino = nullptr;

    mutable std::mutex Controle;
    std::condition_variable Sinal;
    bool Terminar = false;
    bool PausaPedida = true;
    bool Parada = false;          // the thread acknowledges the pause (it posts nothing)
    bool Pendente = false;        // a check posted and not finished
    std::thread Thread;
};
