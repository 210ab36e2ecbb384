#pragma once
// A device that talks on its own, for the harness's tests and benchmark: every `period` it sends
// a frame of 4 to 19 bytes drawn from its seed, and it answers every byte it receives with that
// byte plus one. Deterministic for a seed.
//
// Threads: as DeviceModel.

#include "tools/sim/DeviceModel.h"

#include <cstdint>
#include <deque>

namespace sim {

class ChattyModel final : public DeviceModel {
public:
    explicit ChattyModel(std::uint64_t seed = 1, Time period = std::chrono::milliseconds(20), int baud = 9600);
    std::string Name() const override { return "chatty"; }
    int Baud() const override { return baud_; }
    void Receive(const std::uint8_t *data, std::size_t count, Time now) override;
    void Advance(Time now, std::vector<Bytes> &frames) override;
    std::optional<Time> NextDue() const override;

private:
    std::uint64_t next();

    std::uint64_t state_;
    Time period_;
    int baud_;
    Time nextFrame_;
    std::deque<std::pair<Time, Bytes>> answers_;
};

} // namespace sim
