#pragma once
// The automated blood-pressure monitor as a simulated device: 2400 baud, commands of four
// letters followed by LF CR, replies of four lines each followed by LF CR.
//   INIT  after the start delay: "INITR", "00000", "00000", "00000".
//   STRT  after the measuring time: "0000T" and three value lines (systolic, diastolic, heart
//         rate), each a status character, one more character ('0') and three digits.
//   DATA  the last measurement at once (value lines "00000" before the first).
//   STOP, ENDD  cancel a measurement under way; no answer. CLRR: no answer.
// Each reply is one frame, or with a byte gap each of its bytes is a frame of its own, the
// gap apart. Options and device commands (Command):
//   values <sys> <dia> <hr>     the next measurements' values, 0..999
//   status <c> <c> <c>          their status characters (single non-control characters)
//   bytes <ms>                  byte by byte with this gap (0: whole replies)
//   measure <s> / init <ms>     the measuring time / the start delay
//   silence on|off              hears everything, answers nothing (what falls due is lost)
//   noise <n>                   n seeded random bytes (LF included) sent now as one frame
//
// Threads: one thread at a time (the harness's); see DeviceModel.

#include "tools/sim/DeviceModel.h"
#include "tools/sim/ModelRegistry.h"

#include <memory>

#include <deque>
#include <random>

namespace sim {

struct PressureOptions {
    Time initDelay = std::chrono::milliseconds(500);
    Time measureTime = std::chrono::seconds(40);
    int systolic = 120;
    int diastolic = 80;
    int heartRate = 72;
    char statusSystolic = '0';
    char statusDiastolic = '0';
    char statusHeartRate = '0';
    Time byteGap{0}; // 0: each reply as one frame
    bool silent = false;
};

class PressureModel : public DeviceModel {
public:
    explicit PressureModel(PressureOptions options = {}, std::uint32_t seed = 1);

    std::string Name() const override { return "pressure"; }
    int Baud() const override { return 2400; }
    void Receive(const std::uint8_t *data, std::size_t count, Time now) override;
    void Advance(Time now, std::vector<Bytes> &frames) override;
    std::optional<Time> NextDue() const override;
    std::string Command(const std::string &line) override;

    const PressureOptions &Options() const { return options_; }
    // The commands heard so far, in order ("INIT", "STRT", ...), unknown ones included.
    const std::vector<std::string> &Heard() const { return heard_; }

private:
    enum class Reply { Init, Measurement, Last };
    void OnCommand(const std::string &command, Time now);
    Bytes Build(Reply reply);
    void Queue(Bytes bytes, Time due);

    PressureOptions options_;
    std::mt19937 random_;
    std::string line_;               // the command being received
    std::optional<Time> initDue_;    // a start-of-test reply is due
    std::optional<Time> measureDue_; // a measurement is under way
    std::optional<Time> lastDue_;    // the last measurement was asked for
    std::string lastValues_ = "00000\n\r00000\n\r00000\n\r";
    std::deque<std::pair<Time, Bytes>> out_; // frames due, in time order
    std::vector<std::string> heard_;
    Time now_{0};
};

// The model as kvsim's options give it (see the registry's help line); throws
// std::invalid_argument with a text for the user on a bad option. "model" is taken and ignored.
std::unique_ptr<PressureModel> MakePressureModel(const ModelOptions &options);

} // namespace sim
