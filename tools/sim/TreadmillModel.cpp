#include "tools/sim/TreadmillModel.h"

#include "devices/ModelosEsteira.h"
#include "devices/QuadrosEsteira.h"
#include "tools/sim/TreadmillCommand.h"

#include <cstdio>
#include <stdexcept>

namespace sim {

namespace {

constexpr auto MaxGap = std::chrono::milliseconds(500);
constexpr double KmhPerMph = 1.609344;

std::int64_t Ms(Time t) { return std::chrono::duration_cast<std::chrono::milliseconds>(t).count(); }

} // namespace

TreadmillModel::TreadmillModel(Options options) : options_(options)
{
    if (options_.model < 0 || options_.model > 6)
        throw std::invalid_argument("treadmill model " + std::to_string(options_.model) +
                                    " is not simulated (models 0 to 10 are)");
    if (options_.ackDelay < Time::zero() || options_.startupTime < Time::zero())
        throw std::invalid_argument("treadmill times must not be negative");
}

int TreadmillModel::Baud() const { return esteira::Modelos[std::size_t(options_.model)].Baud; }

bool TreadmillModel::Ready(Time now) const { return now - start_ >= options_.startupTime; }

void TreadmillModel::Receive(const std::uint8_t *data, std::size_t count, Time now)
{
    if (!started_) {
        started_ = true;
        start_ = now;
    }
    for (std::size_t i = 0; i < count; ++i)
        Byte(data[i], now);
}

void TreadmillModel::Answer(std::uint8_t b, Time now)
{
    if (noAck_ > 0) {
        --noAck_;
        return;
    }
    if (wrong_ > 0) {
        --wrong_;
        b = std::uint8_t(b ^ 0x5A);
    }
    pending_.Add(now + options_.ackDelay, Bytes{b});
}

void TreadmillModel::Byte(std::uint8_t b, Time now)
{
    const int model = options_.model;
    if (!frame_.empty()) {
        frame_.push_back(b);
        if (frame_.size() == frameLength_) {
            FrameDone(now);
            frame_.clear();
        }
        return;
    }
    if (model <= 4) {
        if (b == esteira::CabecalhoA) {
            frame_.push_back(b);
            frameLength_ = model == 4 ? 4 : 3;
        } else if (b == esteira::ResetKT) {
            ++belt_.resets;
            belt_.speedKmh = belt_.gradePct = 0;
            belt_.speedCode = belt_.gradeByte = 0;
            belt_.moving = false;
        }
        return;
    }
    if (b == esteira::VelocidadeB || b == esteira::InclinacaoB) {
        frame_.push_back(b);
        frameLength_ = 5;
        return;
    }
    if (model == 5) {
        if (b == esteira::ResetEG700X) {
            ++belt_.resets;
            belt_.speedKmh = belt_.gradePct = 0;
            belt_.moving = false;
        }
        return;
    }
    // Model 6.
    switch (b) {
    case esteira::ConsultaTM:
        Answer(belt_.moving ? esteira::AndandoTM : Ready(now) ? esteira::ProntaTM : std::uint8_t('0'), now);
        break;
    case esteira::PartidaTM:
        belt_.moving = true;
        Answer(esteira::RespostaPartidaTM, now);
        break;
    case esteira::ParadaTM:
        belt_.moving = false;
        Answer(esteira::RespostaParadaTM, now);
        break;
    case esteira::ResetKT:
        ++belt_.resets;
        belt_.moving = false;
        belt_.speedKmh = belt_.gradePct = 0;
        break;
    default: break; // our own answers coming back, or noise
    }
}

void TreadmillModel::FrameDone(Time now)
{
    const int model = options_.model;
    if (model <= 4) {
        if (model == 4) {
            belt_.speedCode = std::int16_t(std::uint16_t(frame_[1] << 8 | frame_[2]));
            belt_.gradeByte = frame_[3];
        } else {
            belt_.speedCode = frame_[1];
            belt_.gradeByte = frame_[2];
        }
        belt_.speedKmh = model <= 2 ? belt_.speedCode / 15.0 : belt_.speedCode / 10.0;
        belt_.gradePct = belt_.gradeByte / 2.0;
        belt_.moving = belt_.speedCode > 0;
        ++belt_.frames;
        if (hadFrame_ && now - lastFrame_ > MaxGap) {
            ++belt_.gaps;
            notes_.push_back("gap of " + std::to_string(Ms(now - lastFrame_)) + " ms before frame " +
                             std::to_string(belt_.frames) + " at " + std::to_string(Ms(now)) + " ms");
        }
        hadFrame_ = true;
        lastFrame_ = now;
        return;
    }
    const int value = esteira::ValorDigitos(&frame_[1]);
    if (value < 0) {
        ++belt_.badFrames;
        notes_.push_back("bad frame at " + std::to_string(Ms(now)) + " ms");
        return;
    }
    ++belt_.frames;
    const bool speed = frame_[0] == esteira::VelocidadeB;
    if (model == 5) {
        if (speed)
            belt_.speedKmh = value / 10.0 * KmhPerMph;
        else
            belt_.gradePct = value / 10.0;
        belt_.moving = belt_.speedKmh > 0;
        Answer(std::uint8_t(frame_[0] + 16), now);
    } else if (speed) {
        belt_.speedKmh = value / 10.0;
    } else {
        belt_.gradePct = value / 10.0;
    }
}

void TreadmillModel::Advance(Time now, std::vector<Bytes> &frames)
{
    if (!started_) {
        started_ = true;
        start_ = now;
    }
    pending_.Release(now, frames);
}

std::optional<Time> TreadmillModel::NextDue() const
{
    return pending_.NextDue();
}

std::string TreadmillModel::StateText() const
{
    char text[200];
    std::snprintf(text, sizeof text,
                  "model %d speed %.2f grade %.1f moving %d code %d gradebyte %d frames %d resets %d gaps %d bad %d",
                  options_.model, belt_.speedKmh, belt_.gradePct, belt_.moving ? 1 : 0, belt_.speedCode,
                  belt_.gradeByte, belt_.frames, belt_.resets, belt_.gaps, belt_.badFrames);
    return text;
}

std::string TreadmillModel::Command(const std::string &line)
{
    return TreadmillCommand(line, [this] { return StateText(); }, notes_,
                            {{"noack", [this](long long n) { noAck_ = int(n); }},
                             {"wrong", [this](long long n) { wrong_ = int(n); }},
                             {"ackdelay", [this](long long n) { options_.ackDelay = std::chrono::milliseconds(n); }},
                             {"startup", [this](long long n) { options_.startupTime = std::chrono::milliseconds(n); }}});
}

} // namespace sim
