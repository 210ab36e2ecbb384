/*
 * Plays the device's side of two treadmill protocols, chosen by the model number. Receive gathers
 * bytes into fixed-length frames, FrameDone applies each to the belt state and builds a reply, and
 * Answer queues it in pending_ to fall due after the acknowledgement delay. Advance hands out due
 * replies and NextDue tells when the next one is. Command changes the state and sets counters that
 * make coming frames go unanswered, be refused or get padded replies.
 */
#include "tools/sim/PalveraModel.h"

#include "devices/QuadrosEsteira.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace sim {

PalveraModel::PalveraModel(Options options) : options_(options)
{
    if (options_.model != 7 && options_.model != 10)
        throw std::invalid_argument("the Palvera treadmills are models 7 and 10, not " +
                                    std::to_string(options_.model));
    if (options_.ackDelay < Time::zero() || options_.usageHours < 0)
        throw std::invalid_argument("treadmill times and hours must not be negative");
    belt_.reservoirLow = options_.reservoirLow;
}

void PalveraModel::Receive(const std::uint8_t *data, std::size_t count, Time now)
{
    // Both frames are a start byte, a letter and a value; the value has one byte on model 7 and
    // two on model 10.
    const std::size_t length = options_.model == 7 ? 3 : 4;
    for (std::size_t i = 0; i < count; ++i) {
        // Bytes are dropped only while no frame has begun; inside a frame a start byte counts as
        // data. A partial frame is kept between calls, so one split over two deliveries is still
        // joined.
        if (frame_.empty() && data[i] != esteira::InicioC)
            continue; // noise between frames
        frame_.push_back(data[i]);
        if (frame_.size() == length) {
            FrameDone(now);
            frame_.clear();
        }
    }
}

void PalveraModel::Answer(Bytes bytes, Time now)
{
    // The frame has already taken effect on the belt; only its reply is lost. A dropped reply
    // leaves a waiting oversize for the next one sent.
    if (noAck_ > 0) {
        --noAck_;
        return;
    }
    // Applies to one reply, filled up with zeros. A size no larger than the reply changes nothing
    // and stays set.
    if (oversize_ > bytes.size()) {
        bytes.resize(oversize_, 0);
        oversize_ = 0;
    }
    pending_.Add(now + options_.ackDelay, std::move(bytes));
}

void PalveraModel::FrameDone(Time now)
{
    ++belt_.frames;
    const std::uint8_t letter = frame_[1];
    belt_.letters.push_back(letter);
    if (options_.model == 7) {
        const int v = frame_[2];
        if (letter == esteira::VelocidadeC) {
            // Code 0 stops the belt, code 1 is 1.5 km/h and each further code adds 0.1, so 36
            // gives 5.0.
            belt_.speedKmh = v == 0 ? 0 : 1.5 + (v - 1) / 10.0;
            belt_.moving = v > 0;
        } else if (letter == esteira::InclinacaoC) {
            // A negative result means the code stands for no grade: the old grade stays, yet the
            // frame is acknowledged like any other on model 7.
            const double g = esteira::InclinacaoDoCodigoC3(v);
            if (g >= 0)
                belt_.gradePct = g;
        } else if (letter == esteira::ResetC) {
            ++belt_.resets;
            belt_.speedKmh = belt_.gradePct = 0;
            belt_.moving = false;
        }
        Answer(Bytes{esteira::AckC}, now);
        return;
    }
    // High byte first, in tenths: bytes 0 and 123 make 12.3 km/h or 12.3 percent.
    const int value = frame_[2] << 8 | frame_[3];
    bool refused = false;
    // A forced refusal leaves speed, grade and reservoir untouched, though the frame is already
    // counted. Model 7 returns earlier, so "nak" acts on model 10 only.
    if (nak_ > 0) {
        --nak_;
        refused = true;
    }
    std::uint8_t code = 0;
    if (!refused) {
        switch (letter) {
        case esteira::VelocidadeC:
            belt_.speedKmh = value / 10.0;
            belt_.moving = value > 0;
            break;
        case esteira::InclinacaoC: belt_.gradePct = value / 10.0; break;
        case esteira::ResetC:
            ++belt_.resets;
            belt_.speedKmh = belt_.gradePct = 0;
            belt_.moving = false;
            code = belt_.reservoirLow ? esteira::SiliconeBaixoC : 0;
            break;
        // Lubrication is accepted only with the belt at rest.
        case esteira::LubrificaC:
            if (belt_.moving)
                refused = true;
            else
                ++belt_.lubrications;
            break;
        case esteira::ReservatorioC: belt_.reservoirLow = false; break;
        default: refused = true; break;
        }
    }
    if (refused) {
        ++belt_.refused;
        code = esteira::NakC;
    }
    // The reply carries the hours in units of two, high byte first: 1234 hours become 617, sent as
    // 2 and 105. An odd hour is rounded down.
    const int halves = options_.usageHours / 2;
    Answer(Bytes{letter, refused ? esteira::NakC : esteira::AckC, code, std::uint8_t(halves >> 8 & 0xFF),
                 std::uint8_t(halves & 0xFF)},
           now);
}

void PalveraModel::Advance(Time now, std::vector<Bytes> &frames)
{
    pending_.Release(now, frames);
}

std::optional<Time> PalveraModel::NextDue() const
{
    return pending_.NextDue();
}

std::string PalveraModel::StateText() const
{
    char text[200];
    std::snprintf(text, sizeof text,
                  "model %d speed %.1f grade %.1f moving %d frames %d resets %d lubrications %d refused %d "
                  "reservoir %s hours %d",
                  options_.model, belt_.speedKmh, belt_.gradePct, belt_.moving ? 1 : 0, belt_.frames,
                  belt_.resets, belt_.lubrications, belt_.refused, belt_.reservoirLow ? "low" : "ok",
                  options_.usageHours);
    return text;
}

std::string PalveraModel::Command(const std::string &line)
{
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "state")
        return StateText();
    if (word == "reservoir") {
        std::string how;
        in >> how;
        if (how != "low" && how != "ok")
            return {};
        belt_.reservoirLow = how == "low";
        return "ok";
    }
    long long n = 0;
    // The remaining commands need a number from 0 to 1000000; otherwise the result is empty, as
    // for an unknown word. A new ackdelay applies to later replies, since queued ones already have
    // their due time.
    if (!(in >> n) || n < 0 || n > 1000000)
        return {};
    if (word == "noack")
        noAck_ = int(n);
    else if (word == "nak")
        nak_ = int(n);
    else if (word == "oversize")
        oversize_ = std::size_t(n);
    else if (word == "ackdelay")
        options_.ackDelay = std::chrono::milliseconds(n);
    else if (word == "hours")
        options_.usageHours = int(n);
    else
        return {};
    return "ok";
}

} // namespace sim
