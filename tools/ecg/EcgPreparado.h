#pragma once
// A recorded ECG made ready for an acquisition unit: resampled to 600 Hz, scaled to the unit's
// counts per millivolt and mapped to the nine channels a unit sends. Any thread; results are
// owned by the caller.

#include "tools/ecg/Wfdb.h"

#include <array>
#include <cstdint>
#include <vector>

namespace replay {

// The nine channels a unit sends, in frame order: 0 DI, 1 DII, 6 to 12 V1 to V6 and CM5.
inline constexpr int CanaisEnviados[9] = {0, 1, 6, 7, 8, 9, 10, 11, 12};

struct EcgPreparado {
    std::vector<std::array<std::int16_t, 9>> conjuntos; // 600 Hz, unit counts
    double frequenciaOriginal = 0;
    // For each unit channel 0..12, the record's signal that feeds it (-1: none).
    std::array<int, 13> origem{};
};

// Resamples and scales `registro`: 12-lead records by lead name, others with their first signal
// on the heart-rate channel `canalFC` and further V leads by name.
EcgPreparado Prepara(const RegistroWfdb &registro, int contagensPorMV = 384, int canalFC = 1);

} // namespace replay
