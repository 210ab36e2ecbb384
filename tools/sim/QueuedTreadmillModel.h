#pragma once
// The simulated treadmill of `kvsim treadmill --model 8` and `--model 9`: the two models that
// take one command at a time and answer each. It decodes the driver's frames, keeps the belt
// state it was told and answers after its reply delay.
//   8 (4800 8E1): 33 02 cmd n data xor; 70 (speed code, grade code), 80 stop, 10 reset.
//        Answers ACK 33 01 06 02 s g xor with the codes it applied; NAK 33 01 15 01 e xor for a
//        bad checksum (e = 1) or a bad shape (e = 2: address, command or length). Speed code
//        s: 0 stopped, else 1.5 km/h + (s - 1) x 0.1; grade code: whole percent.
//   9 (4800 8N1): ';' '2' cmd payload c c ':' and one 0x00; "GO" start, "ST" stop, 'V' and
//        four digits (0.1 km/h), 'E' and four digits (0.1 %, applied in 0.5 % steps). Answers
//        ';' '2' + "GO"/"ST", or 'V' + the applied speed's digits, or 'E' + the applied
//        grade's digits, then the checksum and ':' (no 0x00). A bad frame is not answered.
// Device commands: "state", "notes", "noack N" (no answer to the next N frames), "nak N"
// (model 8: NAK the next N good frames without applying them), "wrong N" (a wrong checksum
// in the next N answers), "ackdelay MS".
//
// Threads: one at a time (the harness's), as every DeviceModel.

#include "tools/sim/DelayedReplies.h"
#include "tools/sim/DeviceModel.h"

#include <string>
#include <vector>

namespace sim {

class QueuedTreadmillModel : public DeviceModel {
public:
    struct Options {
        int model = 8;
        Time ackDelay = std::chrono::milliseconds(50); // answer delay
    };

    // What the belt was told.
    struct Belt {
        double speedKmh = 0;
        double gradePct = 0;
        bool moving = false;
        int frames = 0;     // good frames applied
        int badFrames = 0;  // frames refused (model 8: answered by NAK)
        int resets = 0;
        std::vector<std::string> applied; // each applied command, oldest first ("V0125", "GO", ...)
    };

    // Any thread. Raises std::invalid_argument for a model other than 8 and 9 or a negative delay.
    explicit QueuedTreadmillModel(Options options);

    std::string Name() const override { return "treadmill"; }
    int Baud() const override;
    void Receive(const std::uint8_t *data, std::size_t count, Time now) override;
    void Advance(Time now, std::vector<Bytes> &frames) override;
    std::optional<Time> NextDue() const override;
    std::string Command(const std::string &line) override;

    const Belt &State() const { return belt_; }
    const std::vector<std::string> &Notes() const { return notes_; }
    // The state as the "state" command prints it.
    std::string StateText() const;

private:
    void ByteD(std::uint8_t b, Time now);
    void FrameD(Time now);
    void ByteE(std::uint8_t b, Time now);
    void FrameE(Time now);
    void Answer(Bytes reply, Time now);
    void Bad(const std::string &why, Time now);

    Options options_;
    Belt belt_;
    std::vector<std::uint8_t> frame_; // the frame being received
    bool zeroDue_ = false;            // model 9: the 0x00 after a frame
    Time lastByte_{};
    int noAck_ = 0;
    int nak_ = 0;
    int wrong_ = 0;
    DelayedReplies pending_;
    std::vector<std::string> notes_;
};

} // namespace sim
