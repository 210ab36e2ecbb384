#pragma once
// TEletroUSB and TEletroUSBR2: the two USB acquisition units (unit types 1 and 2). Their
// transports on the USB bridge are not reached yet: these classes keep their constructors,
// members and unit types, and find no unit (status 100 at construction), so the unit detection
// passes over them. Tests may give them another status at construction or a hand-shake result
// (TUnidadeProvisoria).
//
// Threads: as TEletro (window thread constructs, commands and runs the hand-shake).

#include "devices/TEletro.h"

#include <atomic>

// What a unit without its transport does, for tests of the roads that lead to it. Window thread.
struct TUnidadeProvisoria {
    int ErroNaConstrucao = TEletro::ErroAbertura; // the status a new object starts with
    int ErroNoHandShake = TEletro::ErroNenhum;    // the status Identifica leaves
    int Construidos = 0;                          // objects made so far
};

class TEletroUSB : public TEletro {
public:
    // Window thread. Looks for the unit on the USB bridge; Erro 100 when there is none.
    explicit TEletroUSB(int frequenciaRede = 60, platform::timer::Clock *relogio = nullptr);
    ~TEletroUSB() override;

    void Identifica() override;
    void VerificaEco() override {}
    void Calibra() override {}

    // The behaviour of the objects of this class (not of subclasses); window thread.
    static TUnidadeProvisoria &Provisoria();

protected:
    // For TEletroUSBR2: its own behaviour and type.
    TEletroUSB(TUnidadeProvisoria &provisoria, int tipo, int frequenciaRede, platform::timer::Clock *relogio);
    void ProcessaDados() override { BytesLidos = 0; }
    void ComandoDaUnidade(int) override {}

private:
    TUnidadeProvisoria &provisoria_;
};

class TEletroUSBR2 : public TEletroUSB {
public:
    explicit TEletroUSBR2(int frequenciaRede = 60, platform::timer::Clock *relogio = nullptr);

    // Pacemaker pulse detection on or off; the countdown of the pacemaker indicator (ticks of
    // the window's 500 ms timer left to show it). Written by the window, read by the thread.
    std::atomic<bool> DetectarMarcapasso{false};
    std::atomic<int> ContadorMarcapasso{0};

    static TUnidadeProvisoria &Provisoria();
};
