#pragma once
// The simulated cycle ergometer ("cycle"): 9600 baud; it takes the reset byte 0xAA (load 0)
// and the load frames 0xA0 '0' ddd (power in W) and 0xA0 '1' ddd (torque in hundredths of
// kgfm) and keeps the last load; once a second it sends the cadence frame 'B' ddd "000" at its
// set cadence (60 rpm unless told otherwise).
//
// Commands: "cadence N" sets the cadence (0..999); "cadence" and "load" answer the cadence
// ("60 rpm") and the load ("100 W", "2,35 kgfm"); "xoff MS" holds the program's output with
// XOFF for MS milliseconds (no MS: until "xon"); "garble" spoils the digits of the next cadence
// frame.
//
// Threads: as every model, one thread at a time.

#include "tools/sim/DeviceModel.h"

#include <cstdint>

namespace sim {

class CycleModel final : public DeviceModel {
public:
    static constexpr std::uint8_t Xon = 0x11;
    static constexpr std::uint8_t Xoff = 0x13;

    explicit CycleModel(int cadence = 60);

    std::string Name() const override { return "cycle"; }
    int Baud() const override { return 9600; }
    void Receive(const std::uint8_t *data, std::size_t count, Time now) override;
    void Advance(Time now, std::vector<Bytes> &frames) override;
    std::optional<Time> NextDue() const override;
    std::string Command(const std::string &line) override;

    // The last load received: power in W, or torque in hundredths of kgfm.
    bool TorqueMode() const { return torque_; }
    int LoadCode() const { return load_; }
    int Cadence() const { return cadence_; }
    // Load frames and resets received so far.
    int LoadsReceived() const { return loads_; }
    int ResetsReceived() const { return resets_; }

private:
    int cadence_;
    bool torque_ = false;
    int load_ = 0;
    int loads_ = 0;
    int resets_ = 0;
    Bytes pending_;           // the program's bytes of a load frame begun
    Time nextCadence_;        // when the next cadence frame is due
    Time lastNow_{0};
    bool xoffAsked_ = false;  // an XOFF to send at the next advance
    Time xoffFor_{-1};        // how long it holds (negative: until "xon")
    bool xonAsked_ = false;
    std::optional<Time> xonAt_;
    bool garble_ = false;
};

} // namespace sim
