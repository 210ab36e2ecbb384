#pragma once
// The replay of a recorded ECG through the real acquisition pipeline, in process and faster
// than real time: the record resampled to 600 Hz, scaled to the unit's counts per millivolt,
// mapped to the unit's channels, fed sample set by sample set to an acquisition unit object,
// and every detected beat reported back at the record's own sampling rate. Test or program
// thread; one replay at a time (the sampling constants are program-wide, 600 Hz).

#include "tools/ecg/EcgPreparado.h"
#include "tools/ecg/Pontuacao.h"
#include "devices/TEletro.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace replay {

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

} // namespace replay
