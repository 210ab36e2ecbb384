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

#include "records/TMedidasBlocoRitmo.h"

#include <cstdint>

// The block context is the rhythm store's own description of it.
using TContextoBlocoRitmo = TMedidasBlocoRitmo;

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
