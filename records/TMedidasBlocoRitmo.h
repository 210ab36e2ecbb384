#pragma once
// What the acquisition thread adds to a rhythm block it has just completed: heart rate, rhythm
// channel, filter states, sensitivities, averaged beats and measures. Plain value; the arrays
// are read during the call that receives it only. Any thread.

#include <cstdint>

struct TMedidasBlocoRitmo {
    int FC = 0;
    int CanalRitmo = 0;
    std::uint8_t Filtro60Hz = 0;
    std::uint8_t FiltroMuscular = 0;
    const int *Sensibilidade = nullptr;          // 13 mm/mV
    const std::int16_t *const *Medias = nullptr; // 13 beats of M samples
    const float *AmpR = nullptr;                 // 13 each
    const float *PTJ = nullptr;
    const float *NivelST = nullptr;
    const float *InclST = nullptr;
};
