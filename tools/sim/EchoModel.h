#pragma once
// The echo device: every chunk of bytes it receives comes back as one frame, at once.
//
// Threads: as DeviceModel.

#include "tools/sim/DeviceModel.h"

#include <deque>

namespace sim {

class EchoModel final : public DeviceModel {
public:
    explicit EchoModel(int baud = 9600) : baud_(baud) {}
    std::string Name() const override { return "echo"; }
    int Baud() const override { return baud_; }
    void Receive(const std::uint8_t *data, std::size_t count, Time now) override;
    void Advance(Time now, std::vector<Bytes> &frames) override;
    std::optional<Time> NextDue() const override;

private:
    int baud_;
    std::deque<std::pair<Time, Bytes>> due_;
};

} // namespace sim
