#pragma once
// A synthetic ECG with known figures, for the simulated acquisition unit, the benchmarks and the
// tests: beats at a fixed heart rate, an R wave of a given height in device counts (counts per
// mV x mV), and an ST segment shifted by a given amount between the J point (R + 50 ms) and the
// start of the T wave. Each beat is a sum of Gaussian waves (P, Q, R, S, T); the signal is exact
// to the sample and repeatable. Any thread (pure functions); results are owned by the caller.

#include <cstdint>
#include <vector>

namespace ecg {

struct ParametrosEcg {
    int amostragem = 600;          // samples per second
    double frequenciaCardiaca = 75; // beats per minute
    double contagensPorMv = 200;   // device counts per millivolt
    double amplitudeR = 1.0;       // R wave, mV
    double desvioST = 0.0;         // ST level at J + 60 ms, mV (negative: depression)
    double primeiroR = 0.3;        // time of the first R peak, s
};

// Sample index of R peak `k` (0 = the first).
int PosicaoR(const ParametrosEcg &p, int k);

// The signal in mV at `t` seconds after an R peak of this beat.
double Batimento(const ParametrosEcg &p, double t);

// `n` samples of the signal in device counts, from sample `inicio` on.
std::vector<std::int16_t> EcgSintetico(const ParametrosEcg &p, int n, int inicio = 0);

} // namespace ecg
