#pragma once
// IRitmoOnLine: what the acquisition thread needs of the rhythm store of the running exam: it
// hands every sample of the thirteen channel rings to the store and, when the store reports a
// full block, the block's context (heart rate, rhythm channel, filters, sensitivities, average
// beats and measures). The rhythm store implements it; the exam monitor window registers the
// store of the running exam with Registra.
//
// Threads: AdicionaAmostra and DefineContextoBloco are called by the acquisition thread only;
// Capturando and NumeroBlocos by any thread. Registra and Registrado: any thread; the store
// stays owned by whoever registered it and must outlive its registration (register null, with
// acquisition paused, before freeing it).

#include <cstdint>

struct TContextoBlocoRitmo {
    int FC = 0;                  // heart rate, bpm
    int CanalRitmo = 0;          // rhythm channel of the block, 0 to 12
    std::uint8_t Filtro60Hz = 0; // 1 when the mains filter output went to the rings
    std::uint8_t FiltroMuscular = 0;
    const int *Sensibilidade = nullptr;          // 13 sensitivities in mm/mV
    const std::int16_t *const *Medias = nullptr; // 13 average beats of AmostrasPorMedia samples
    const float *AmpR = nullptr;                 // 13 R amplitudes (mV)
    const float *PTJ = nullptr;                  // 13 J-point levels (mV)
    const float *NivelST = nullptr;              // 13 ST levels (mV)
    const float *InclST = nullptr;               // 13 ST slopes
};

class IRitmoOnLine {
public:
    virtual ~IRitmoOnLine() = default;

    // Copies the thirteen samples at `indice` of the rings `aneis` (13 rings) into the current
    // block while capturing; true when that completed a block. Always false when not capturing.
    virtual bool AdicionaAmostra(const std::int16_t *const *aneis, int indice) = 0;
    // Called right after AdicionaAmostra returned true: copies the context (the pointed arrays
    // are valid only during the call) into the block just completed.
    virtual void DefineContextoBloco(const TContextoBlocoRitmo &contexto) = 0;
    // True while capturing.
    virtual bool Capturando() const = 0;
    // Blocks written so far (0: no rhythm recorded).
    virtual int NumeroBlocos() const = 0;

    // The store of the running exam (null: none).
    static void Registra(IRitmoOnLine *ritmo);
    static IRitmoOnLine *Registrado();
};
