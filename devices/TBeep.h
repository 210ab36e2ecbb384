#pragma once
// TBeep: the heartbeat beeper. A thread of its own sounds one short tone per detected beat so
// that the acquisition thread never waits for the sound. A beat that arrives while a tone is
// still sounding is not sounded separately.
//
// Threads: construction and destruction on the window thread (through the unit object), Toca
// from the acquisition thread. The tone plays on the beeper's own thread.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

// Where the tone goes: the sound device, or a fake in tests.
class ISaidaTom {
public:
    virtual ~ISaidaTom() = default;
    // Beeper thread. Sounds `frequencia` Hz for `duracaoMs` ms and returns when the tone ends.
    virtual void Toca(int frequencia, int duracaoMs) = 0;
    // Any thread. Cuts a tone that is sounding short; nothing when none is.
    virtual void Interrompe() {}
};

// The default output: the system's sound device; silent where there is none.
std::unique_ptr<ISaidaTom> CriaSaidaTomPadrao();

class TBeep {
public:
    // Window thread. `modo` is kept for the caller (every mode sounds through `saida`); the
    // tone's frequency in Hz; `saida` the output (the default output when null), owned. The
    // thread waits for the first Toca; Duracao is 50 ms.
    TBeep(int modo, std::uint16_t frequencia, std::unique_ptr<ISaidaTom> saida = nullptr);
    // Window thread. Ends a tone still sounding and the thread.
    ~TBeep();
    TBeep(const TBeep &) = delete;
    TBeep &operator=(const TBeep &) = delete;

    // Acquisition thread. Sounds one tone of `duracaoMs` unless one is sounding.
    void Toca(int duracaoMs);

    // Any thread. A tone is sounding.
    bool Tocando() const;

    const int Modo;
    const std::uint16_t Frequencia;

private:
    void Execute();

    std::unique_ptr<ISaidaTom> Saida;
    mutable std::mutex Trava;
    std::condition_variable Sinal;
    bool Pedido = false;
    bool EmTom = false;
    bool Terminar = false;
    int Duracao = 50;
    std::thread Thread;
};
