#pragma once
// The line of a serial port as the drivers set it. No widgets here.
//
// Threads: plain values, owned by whoever holds them.

namespace platform::serial {

enum class Parity { None, Odd, Even };

struct LineSettings {
    int baud = 9600;            // 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400 or 460800
    int dataBits = 8;           // 5..8
    Parity parity = Parity::None; // generated on output; input parity is not checked
    int stopBits = 1;           // 1 or 2
    bool xonXoffOutput = false; // output held by XOFF (0x13) from the device until XON (0x11)
    friend bool operator==(const LineSettings &, const LineSettings &) = default;
};

// Any thread. The line is one this layer can set.
bool IsValidLine(const LineSettings &line);

} // namespace platform::serial
