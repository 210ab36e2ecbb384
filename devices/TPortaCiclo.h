#pragma once
// TPortaCiclo: the serial line of the cycle ergometer as its driver uses it: open by port
// number with the ergometer's line settings, one-byte reads that wait a short time, writes that
// give up after their time-out, and a purge that wakes a blocked read.
//
// Threads: Abre, Escreve and Fecha on the window thread; Le on the ergometer's reader thread
// (at the same time as Escreve); Purga, PurgaEntrada and Utilizavel on either. Fecha only while no read is
// in progress. The ergometer's reader owns its line.

#include <cstdint>
#include <memory>

class TPortaCiclo {
public:
    virtual ~TPortaCiclo() = default;

    // Opens "\\.\COM" + numero: 9600 baud, 8 data bits, no parity, 1 stop bit, DTR and RTS on,
    // XON/XOFF on output only, no hardware flow control. False when it cannot be opened or
    // set up (the line is closed then).
    virtual bool Abre(int numero) = 0;
    // Closes the line; nothing when closed.
    virtual void Fecha() = 0;
    virtual bool Aberta() const = 0;
    // Open and its device still answers (not unplugged).
    virtual bool Utilizavel() = 0;
    // Waits for `quantidade` bytes up to 5 ms per byte + 10 ms; returns the count read (0 when
    // closed, timed out or woken by a purge).
    virtual int Le(std::uint8_t *destino, int quantidade) = 0;
    // Writes the bytes whole within 5 ms per byte + 50 ms; false when closed or when the write
    // did not complete in time (the ergometer holding the line with XOFF).
    virtual bool Escreve(const std::uint8_t *dados, int quantidade) = 0;
    // Discards what waits in both directions and wakes a blocked read.
    virtual void Purga() = 0;
    // Discards what waits to be read.
    virtual void PurgaEntrada() = 0;
};
