#pragma once
// TFiltroMuscular: the muscle-artefact low-pass filter of an ECG channel: four running means in
// cascade followed by a ten-tap smoothing filter, in 64-bit integer arithmetic. Its direct-
// current gain is one within a few counts (the integer means truncate).
//
// Threads: one filter belongs to one channel of the acquisition thread; Configura* run at set-up
// before streaming. No allocation.

#include <cstdint>

class TFiltroMuscular {
public:
    // Loads the 300 Hz coefficients and clears the rings and accumulators.
    TFiltroMuscular();

    // Load a coefficient set (300 Hz, or 600 Hz for any other rate). The rings are kept.
    void Configura300Hz();
    void Configura600Hz();

    // One sample in, one sample out; `entrada` and `saida` may be the same variable. The output
    // saturates to 16 bits.
    void Processa(const std::int16_t *entrada, std::int16_t *saida);

private:
    static constexpr unsigned Tamanho = 16;
    static constexpr unsigned Mascara = Tamanho - 1;
    static constexpr int Estagios = 4;

    unsigned Indice = 0;
    std::int16_t Aneis[Estagios + 1][Tamanho]{}; // [0] input, [k] output of stage k
    std::int64_t Acumulador[Estagios]{};
    std::int64_t Comprimento[Estagios]{};
    std::int64_t H[10]{};
};
