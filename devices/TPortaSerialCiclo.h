#pragma once
// The cycle ergometer's line on a serial port of the port catalog (platform/serial's Port):
// 9600 8N1, DTR and RTS on, XON/XOFF on output; one-byte reads wait at most 5 ms per byte +
// 10 ms, writes fail after 5 ms per byte + 50 ms.
//
// Threads: as TPortaCiclo. The caller owns the line it returns.

#include "devices/TPortaCiclo.h"

#include <memory>

namespace platform::timer {
class Clock;
}

// `relogio`: the clock the time-outs run on (null: real time); it must outlive the line.
std::unique_ptr<TPortaCiclo> CriaPortaSerialCiclo(platform::timer::Clock *relogio = nullptr);
