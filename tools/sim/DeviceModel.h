#pragma once
// A simulated device: a byte-in, byte-out state machine. It takes the program's bytes as they
// arrive and, advanced to a time, emits what is due by then. Everything it does follows from
// its input, its options, its seed and the times it is given, so a run replays exactly.
//
// One frame is what one Advance call appends: the harness drops, corrupts and delays whole
// frames, so a model emits each of its frames (a reply, a data frame, an event) on its own.
//
// Threads: a model is used by one thread at a time (the harness's); it owns nothing shared.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;
using Time = std::chrono::nanoseconds;

// The line the program's port was set to, as far as the far end can tell it.
struct LineSeen {
    int baud = 0; // 0: unknown (the model then takes the program's bytes)
};

class DeviceModel {
public:
    virtual ~DeviceModel() = default;

    // The device's name as kvsim knows it ("echo", "treadmill", ...).
    virtual std::string Name() const = 0;
    // The rate the device speaks. At another rate it hears noise and stays silent: the harness
    // neither delivers the program's bytes nor the model's frames.
    virtual int Baud() const = 0;

    // The program's bytes, arriving at `now`.
    virtual void Receive(const std::uint8_t *data, std::size_t count, Time now) = 0;
    // Appends to `frames` each frame due up to `now`, one Bytes per frame, oldest first.
    virtual void Advance(Time now, std::vector<Bytes> &frames) = 0;
    // When the next frame falls due without further input, if ever; lets the harness step
    // straight to it.
    virtual std::optional<Time> NextDue() const { return std::nullopt; }

    // A device command of a test or of kvsim's standard input ("speed", "battery 40", ...):
    // returns the answer, or an empty text for a command the device does not know.
    virtual std::string Command(const std::string &line)
    {
        (void)line;
        return {};
    }
};

} // namespace sim
