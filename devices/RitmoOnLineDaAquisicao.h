#pragma once
// The rhythm store of the running exam as the acquisition thread reaches it: forwards the
// thread's calls to the store. The exam monitor makes one for its store and registers it with
// IRitmoOnLine::Registra while the store lives (register null, with acquisition paused, before
// freeing either).
//
// Threads: as IRitmoOnLine. The adapter does not own the store.

#include "devices/IRitmoOnLine.h"

class TRitmoOnLine;

class TRitmoOnLineDaAquisicao final : public IRitmoOnLine {
public:
    explicit TRitmoOnLineDaAquisicao(TRitmoOnLine &ritmo) : ritmo_(ritmo) {}

    bool AdicionaAmostra(const std::int16_t *const *aneis, int indice) override;
    void DefineContextoBloco(const TContextoBlocoRitmo &contexto) override;
    bool Capturando() const override;
    int NumeroBlocos() const override;

private:
    TRitmoOnLine &ritmo_;
};
