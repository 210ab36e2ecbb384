#pragma once
// TEletroTavrix: the Bluetooth acquisition unit reached through the radio dongle (unit type 4).
// The dongle's transport is not reached yet: the class keeps its constructor, members and unit
// type and finds no dongle (status 100 at construction). Tests may give it another status or a
// hand-shake result (TUnidadeProvisoria).
//
// Threads: as TEletro.

#include "devices/TEletroUSB.h"

class TEletroTavrix : public TEletro {
public:
    // Window thread. Looks for the dongle; Erro 100 when there is none.
    explicit TEletroTavrix(int frequenciaRede = 60, platform::timer::Clock *relogio = nullptr);
    ~TEletroTavrix() override;

    void Identifica() override;
    void VerificaEco() override {}
    void Calibra() override {}

    static TUnidadeProvisoria &Provisoria();

protected:
    void ProcessaDados() override { BytesLidos = 0; }
    void ComandoDaUnidade(int) override {}
};
