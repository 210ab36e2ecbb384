#pragma once
// The traffic of a simulated device: every byte both ways with the time it crossed the line,
// printable as hex. A frame the harness dropped, or one said while the line was silent or at a
// wrong rate, never crossed the line and is not here.
//
// Threads: a plain value; the harness hands out copies.

#include "tools/sim/DeviceModel.h"

#include <string>
#include <vector>

namespace sim {

enum class Direction {
    ToDevice,   // the program's bytes
    FromDevice, // the device's bytes
};

struct TrafficEntry {
    Time at{};
    Direction direction = Direction::ToDevice;
    Bytes bytes;
    friend bool operator==(const TrafficEntry &, const TrafficEntry &) = default;
};

struct TrafficLog {
    std::vector<TrafficEntry> entries;

    // All bytes of one direction, in order.
    Bytes BytesOf(Direction direction) const;
    // One line per entry: seconds with microseconds, ">" to the device or "<" from it, the bytes
    // in hex ("   12.000500 < 01 A2 FF").
    std::string Hex() const;
    friend bool operator==(const TrafficLog &, const TrafficLog &) = default;
};

// "01 A2 FF" for the bytes.
std::string ToHex(const Bytes &bytes);
// The bytes of a hex text ("01 a2ff", spaces optional); false when it is not hex.
bool FromHex(const std::string &text, Bytes &bytes);

} // namespace sim
