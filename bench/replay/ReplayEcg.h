#pragma once
// The replay of a recorded ECG through the real acquisition pipeline, in process and faster
// than real time: the record resampled to 600 Hz, scaled to the unit's counts per millivolt,
// mapped to the unit's channels, fed sample set by sample set to an acquisition unit object,
// and every detected beat reported back at the record's own sampling rate. Test or program
// thread; one replay at a time (the sampling constants are program-wide, 600 Hz).

#include "bench/replay/Wfdb.h"
#include "devices/TEletro.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace replay {

// The nine channels a unit sends, in frame order: 0 DI, 1 DII, 6 to 12 V1 to V6 and CM5.
inline constexpr int CanaisEnviados[9] = {0, 1, 6, 7, 8, 9, 10, 11, 12};

// An acquisition unit object fed in process: the replay loop stands in for its parser. The
// sampling constants must exist (600 Hz). Posts nothing.
class TEletroReplay final : public TEletro {
public:
    TEletroReplay(int frequenciaRede, bool muscular);
    void Calibra() override {}
    void Identifica() override {}
    void VerificaEco() override {}
    // One sample set of the nine sent channels through the filters and the per-sample work.
    void Alimenta(const std::array<std::int16_t, 9> &conjunto);

protected:
    void ComandoDaUnidade(int) override {}
    void ProcessaDados() override {}
    void PostaEvento(int, qintptr) override {}
};

struct EcgPreparado {
    std::vector<std::array<std::int16_t, 9>> conjuntos; // 600 Hz, unit counts
    double frequenciaOriginal = 0;
    // For each unit channel 0..12, the record's signal that feeds it (-1: none).
    std::array<int, 13> origem{};
};

// Resamples and scales `registro`: 12-lead records by lead name, others with their first signal
// on the heart-rate channel `canalFC` and further V leads by name.
EcgPreparado Prepara(const RegistroWfdb &registro, int contagensPorMV = 384, int canalFC = 1);

struct OpcoesReplay {
    int frequenciaRede = 60;   // mains filter set
    bool filtroMuscular = true;
};

struct ResultadoReplay {
    std::vector<long> batimentos; // sample numbers at the record's rate, pipeline delay removed
    double segundosEcg = 0;
    double segundosProcessamento = 0;
};

// Runs the pipeline over the prepared ECG.
ResultadoReplay Executa(const EcgPreparado &ecg, const OpcoesReplay &opcoes = {});

struct Pontuacao {
    long verdadeiros = 0, falsosNegativos = 0, falsosPositivos = 0;
    double Sensibilidade() const;           // TP / (TP + FN), percent
    double PredictividadePositiva() const;  // TP / (TP + FP), percent
};

// One-to-one matching of detections to reference beats within ±150 ms at `frequencia`.
Pontuacao Pontua(const std::vector<long> &deteccoes, const std::vector<long> &referencia, double frequencia);

} // namespace replay
