#pragma once
// TCommEletroBluetooth: the transport of the Bluetooth acquisition unit over a serial port (an
// RFCOMM port, or a simulator's pseudo-terminal, in the port catalog): 460800 baud 8N1, DTR and
// RTS on, no flow control; reads return what is waiting or wait up to 300 ms for it, writes
// time out after 300 ms. Time-outs and the reconnection's pause run on the unit's clock.
//
// Threads: as TCommEletro. Le and BytesNaFila on the acquisition thread; the rest on the window
// thread, or on the acquisition thread for the parser's requests (the port serialises writes).

#include "devices/TCommEletro.h"
#include "platform/serial/Port.h"

#include <string>

namespace platform::timer {
class Clock;
}

class TCommEletroBluetooth final : public TCommEletro {
public:
    // Window thread. `porta` is the port's name ("\\.\COM1", "COM1"); not opened yet.
    // `relogio` (null: real time) outlives the transport.
    explicit TCommEletroBluetooth(std::string porta, platform::timer::Clock *relogio = nullptr);
    ~TCommEletroBluetooth() override;

    int Abre() override;
    int Fecha() override;
    // Waits until what was written has left (the flags are ignored: nothing is discarded).
    int LimpaBuffers(bool transmissao, bool recepcao) override;
    int Purga() override;
    int Le(void *buffer, unsigned quantidade, unsigned *lidos, void *sobreposicao) override;
    int Escreve(const void *buffer, unsigned quantidade, unsigned *escritos, void *sobreposicao) override;
    int EnviaByte(char byte) override;
    int Reconecta() override;
    int BytesNaFila(unsigned *quantidade, unsigned *status) override;

    // The port's device name, as given.
    const std::string Porta;

    static constexpr int ErroAbertura = 100;
    static constexpr int ErroEscrita = 1;

private:
    platform::timer::Clock *Relogio;
    platform::serial::Port Serial;
};
