#pragma once
// The simulated Palvera treadmills of `kvsim treadmill --model N`, models 7 and 10 of the
// supported treadmill table (9600 baud; the line's parity is not seen by the harness):
//   7: 02 'Q' v (speed code: 0 stopped, else 1.5 + (v - 1) / 10 km/h), 02 'R' v (grade code),
//      02 'T' 0 (stop and reset); each frame answered by one byte, 06, after the answer delay.
//   10: 02 letter hi lo (big-endian value), answered by letter, 06 (15 when refused), a code,
//      and the usage hours / 2, high and low byte. 'Q' and 'R' set the belt in tenths; 'T'
//      stops it and reports the status (code 10 while the silicone reservoir is low); 'L'
//      starts a lubrication (refused while the belt moves); 'l' clears the reservoir flag.
// Device commands: "state", "noack N" (no answer to the next N frames), "nak N" (refuse the
// next N), "oversize N" (the next answer padded to N bytes, in one delivery), "ackdelay MS",
// "reservoir low|ok", "hours N".
//
// Threads: one at a time (the harness's), as every DeviceModel.

#include "tools/sim/DelayedReplies.h"
#include "tools/sim/DeviceModel.h"

#include <string>
#include <vector>

namespace sim {

class PalveraModel : public DeviceModel {
public:
    struct Options {
        int model = 10;
        Time ackDelay = std::chrono::milliseconds(50);
        int usageHours = 1234;
        bool reservoirLow = false;
    };

    // What the belt was told.
    struct Belt {
        double speedKmh = 0;
        double gradePct = 0;
        bool moving = false;
        int frames = 0;        // frames decoded
        int resets = 0;        // 'T' frames
        int lubrications = 0;  // lubrications started
        int refused = 0;       // frames answered with 15
        bool reservoirLow = false;
        std::vector<std::uint8_t> letters; // the letter of each frame, in order
    };

    // Any thread. Raises std::invalid_argument for a model other than 7 and 10.
    explicit PalveraModel(Options options);

    std::string Name() const override { return "treadmill"; }
    int Baud() const override { return 9600; }
    void Receive(const std::uint8_t *data, std::size_t count, Time now) override;
    void Advance(Time now, std::vector<Bytes> &frames) override;
    std::optional<Time> NextDue() const override;
    std::string Command(const std::string &line) override;

    Belt State() const { return belt_; }
    std::string StateText() const;

private:
    void FrameDone(Time now);
    void Answer(Bytes bytes, Time now);

    Options options_;
    Belt belt_;
    std::vector<std::uint8_t> frame_; // the frame being received; empty outside one
    int noAck_ = 0;
    int nak_ = 0;
    std::size_t oversize_ = 0;
    DelayedReplies pending_;
};

} // namespace sim
