#pragma once
// The simulated treadmill of `kvsim treadmill --model N`, models 0 to 6 of the supported
// treadmill table (the line speed is the table's): it decodes the driver's frames, keeps the
// belt state it was told and answers as the model does.
//   0-4 (9600): A0 code grade (model 4: A0 hi lo grade) and the reset AA; no answers; belt
//        speed = code / 15 km/h (models 0-2) or code / 10 (3, 4), grade = byte / 2 %; a gap of
//        more than 500 ms between frames is noted.
//   5 (4800): A3 + 4 digits (0.1 mph), A4 + 4 digits (0.1 %), answered by A3+16 or A4+16
//        after the acknowledgement delay; the reset A1.
//   6 (9600): C0 answered '1' when stopped and ready (after the start-up time), '3' while
//        moving, '0' before ready; A1 answered B1 and the belt moves; A2 answered B2 and it
//        stops; A3 '0' t u d (km/h), A4 '0' t u d (%); the reset AA; other bytes (its own
//        answers echoed back by the driver) are ignored.
// Device commands: "state", "notes", "noack N" (no answer to the next N frames), "wrong N"
// (a wrong answer byte to the next N), "ackdelay MS", "startup MS".
//
// Threads: one at a time (the harness's), as every DeviceModel.

#include "tools/sim/DelayedReplies.h"
#include "tools/sim/DeviceModel.h"

#include <string>
#include <vector>

namespace sim {

class TreadmillModel : public DeviceModel {
public:
    struct Options {
        int model = 0;
        Time ackDelay = std::chrono::milliseconds(50);   // models 5 and 6: answer delay
        Time startupTime = std::chrono::seconds(2);      // model 6: ready after this
    };

    // What the belt was told.
    struct Belt {
        double speedKmh = 0;
        double gradePct = 0;
        bool moving = false;
        int speedCode = 0;   // family A: the last speed code
        int gradeByte = 0;   // family A: the last grade byte
        int frames = 0;      // frames decoded
        int resets = 0;      // reset bytes received
        int gaps = 0;        // family A: gaps of more than 500 ms between frames
        int badFrames = 0;   // frames with a field that is not a digit
    };

    // Any thread. Raises std::invalid_argument for a model outside 0 to 6.
    explicit TreadmillModel(Options options);

    std::string Name() const override { return "treadmill"; }
    int Baud() const override;
    void Receive(const std::uint8_t *data, std::size_t count, Time now) override;
    void Advance(Time now, std::vector<Bytes> &frames) override;
    std::optional<Time> NextDue() const override;
    std::string Command(const std::string &line) override;

    Belt State() const { return belt_; }
    // One line per noteworthy event (gaps, bad frames), oldest first.
    const std::vector<std::string> &Notes() const { return notes_; }
    // The state as the "state" command prints it.
    std::string StateText() const;

private:
    void Byte(std::uint8_t b, Time now);
    void FrameDone(Time now);
    void Answer(std::uint8_t b, Time now);
    bool Ready(Time now) const;

    Options options_;
    Belt belt_;
    std::vector<std::uint8_t> frame_; // the frame being received; empty outside one
    std::size_t frameLength_ = 0;
    bool started_ = false;
    Time start_{};
    bool hadFrame_ = false;
    Time lastFrame_{};
    int noAck_ = 0;
    int wrong_ = 0;
    DelayedReplies pending_;
    std::vector<std::string> notes_;
};

} // namespace sim
