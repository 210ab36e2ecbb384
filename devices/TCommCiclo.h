#pragma once
// TCommCiclo: the cycle ergometer's reader thread. It reads the cadence frames from the
// ergometer's line one byte at a time and posts each cadence, tagged with the identity of the
// run that read it, to a receiver on the window thread. It never waits for the window thread.
//
// Reading states: 0 paused, 10 waiting for the frame start, 20 collecting the frame. The thread
// starts paused. Pausing is cooperative: Pausa wakes a blocked read with a purge and returns once
// the thread has acknowledged; each Inicia begins a new run with a new identity, so a cadence
// read before a pause is recognisably stale when it arrives after it.
//
// Threads: the window thread constructs, destroys, opens, writes, pauses and starts; the
// reader thread reads and posts. The reader owns its line.

#include "devices/TLeitorCadencia.h"
#include "devices/TPortaCiclo.h"

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

class TCommCiclo {
public:
    // The message posted with each cadence: wparam the run's identity, lparam the cadence.
    static const unsigned MensagemCadencia;

    // Window thread. Takes the line (closed) and the receiver of the cadences, which must
    // outlive this object; starts the thread paused.
    TCommCiclo(std::unique_ptr<TPortaCiclo> porta, QObject *destino);
    // Window thread. Ends the thread, joins it and closes the line.
    ~TCommCiclo();
    TCommCiclo(const TCommCiclo &) = delete;
    TCommCiclo &operator=(const TCommCiclo &) = delete;

    // Window thread. Pauses, closes the line if open and opens port `numero`.
    bool Abre(int numero);
    // Window thread. Pauses and closes the line.
    void Fecha();
    // Window thread. Writes a frame; false when the line is closed or the write failed.
    bool Escreve(const std::uint8_t *dados, int quantidade);

    // Window thread. When running: state 0, the blocked read woken, and returns once the thread
    // has stopped reading. Nothing when paused.
    void Pausa();
    // Window thread. When paused: discards the input waiting, state 10, a new run. Nothing when
    // running.
    void Inicia();

    // Any thread. The reading state (0, 10 or 20).
    int Estado() const { return Estado_.load(); }
    // Any thread. The identity of the current run; 0 while paused. Identities are unique in the
    // process.
    quintptr Identidade() const { return Identidade_.load(); }
    // Any thread. The last cadence read.
    int UltimaCadencia() const { return UltimaCadencia_.load(); }

private:
    void Execute();
    // With Trava held through `trava`: wakes the thread until it acknowledges.
    void EsperaConfirmacao(std::unique_lock<std::mutex> &trava);

    std::unique_ptr<TPortaCiclo> Porta;
    QObject *Destino;
    TLeitorCadencia Leitor;              // reader thread (window thread while paused)

    std::mutex Trava;
    std::condition_variable Sinal;       // to the thread: start or stop
    std::condition_variable Confirmacao; // from the thread: paused
    bool Parado = true;                  // the thread acknowledges the pause (or has ended)
    bool Parar = false;
    std::atomic<int> Estado_{0};
    std::atomic<quintptr> Identidade_{0};
    std::atomic<int> UltimaCadencia_{0};
    std::thread Thread;
};
