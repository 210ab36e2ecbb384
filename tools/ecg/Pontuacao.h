#pragma once
// Beat detection scored against a record's reference annotations. Any thread; pure functions.

#include <vector>

namespace replay {

struct Pontuacao {
    long verdadeiros = 0, falsosNegativos = 0, falsosPositivos = 0;
    double Sensibilidade() const;           // TP / (TP + FN), percent
    double PredictividadePositiva() const;  // TP / (TP + FP), percent
};

// One-to-one matching of detections to reference beats within ±150 ms at `frequencia`.
Pontuacao Pontua(const std::vector<long> &deteccoes, const std::vector<long> &referencia, double frequencia);

} // namespace replay
