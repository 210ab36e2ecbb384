#pragma once
// TValoresProporcionaisAAmostragem: the program-wide ECG sampling rate and every length and
// coefficient that scales with it. Lengths are designed for a base rate of 300 Hz and multiplied
// by the integer ratio P between the real rate and the base rate, so that buffers, blocks,
// records and filters keep the same duration at every rate.

#include "sampling/ExcecoesDeInstancia.h"

#include <atomic>
#include <mutex>

class TValoresProporcionaisAAmostragem {
public:
    // Any thread; at most one creation ever succeeds. Creates the instance for `amostragem` Hz
    // and returns it; the instance is owned by the class and lives until the process ends.
    // Throws TImpossivelCriarDuplicata (string 44480) when an instance exists, leaving it
    // unchanged, and std::invalid_argument for a rate below 300 Hz or one whose lengths do not
    // fit an int; nothing is created then.
    static const TValoresProporcionaisAAmostragem &CriaInstancia(int amostragem);

    // Any thread (the acquisition thread reads it on every sample). The instance, owned by the
    // class; throws TObjetoNaoInstanciado before CriaInstancia. Users copy the values by value
    // once per call instead of asking for each of them.
    static const TValoresProporcionaisAAmostragem &Instancia();

    // Any thread, no instance needed: the rate every length is designed for, 300 Hz.
    static constexpr int GetAmostragemBase() { return AmostragemBase; }

    // Any thread; plain reads of values fixed at creation.
    int GetAmostragem() const { return Amostragem; }            // samples per second per channel
    int GetProporcao() const { return Proporcao; }              // P = rate / 300
    int GetAmostrasPorBloco() const { return AmostrasPorBloco; } // N = 2200 P
    int GetAmostrasPorMedia() const { return AmostrasPorMedia; } // M = 240 P
    int GetLimiteFifo() const { return LimiteFifo; }             // 100000 P bytes
    int GetFatorDecaimento() const { return FatorDecaimento; }   // per-sample decay, 17-bit fixed point

private:
    static constexpr int AmostragemBase = 300;

    explicit TValoresProporcionaisAAmostragem(int amostragem);

    int Amostragem;
    int Proporcao;
    int AmostrasPorBloco;
    int AmostrasPorMedia;
    int LimiteFifo;
    int FatorDecaimento;

    // The instance: published once, completely filled, with release order, so that a reader on
    // another thread that sees it also sees its values.
    static std::atomic<const TValoresProporcionaisAAmostragem *> fInstancia;
    // Serialises creators, so that two racing CriaInstancia calls cannot both succeed.
    static std::mutex fCriacao;

    // Test programs only: lets a test drop the instance so that the next test starts without
    // one. Production code never defines or names it.
    friend struct TValoresProporcionaisAAmostragemTestHook;
};
