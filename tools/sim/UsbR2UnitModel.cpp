#include "tools/sim/UsbR2UnitModel.h"

#include "tools/sim/UnitCommands.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace sim {

namespace {

void PutWord(Bytes &b, int w)
{
    b.push_back(std::uint8_t(w & 0xFF));
    b.push_back(std::uint8_t((w >> 8) & 0xFF));
}

} // namespace

UsbR2UnitModel::UsbR2UnitModel(UsbR2UnitOptions options) : o_(std::move(options)), signal_(o_.record, CountsPerMv) {}

void UsbR2UnitModel::Receive(const std::uint8_t *data, std::size_t count, Time now)
{
    const auto reply = [&](Bytes b, Time at) {
        pending_.emplace_back(at, std::move(b));
        std::stable_sort(pending_.begin(), pending_.end(),
                         [](const auto &x, const auto &y) { return x.first < y.first; });
    };
    for (std::size_t i = 0; i < count; ++i) {
        const char c = char(data[i]);
        switch (c) {
        case 'I': reply({'i'}, now); break;
        case 'E': reply({'e'}, now); break;
        case 'V': {
            Bytes b(o_.version.begin(), o_.version.begin() + std::min<std::size_t>(o_.version.size(), 9));
            b.push_back(0);
            reply(std::move(b), now);
            break;
        }
        case 'T': {
            const Time due = now + std::chrono::milliseconds(o_.calibrationDelayMs);
            const Bytes all = CalibrationReply();
            if (calibration_ == Calibration::Normal) {
                reply(all, due);
            } else if (calibration_ == Calibration::Split) {
                Bytes extra = all;
                PutWord(extra, 0);
                reply(Bytes(extra.begin(), extra.begin() + 10), due);
                reply(Bytes(extra.begin() + 10, extra.end()), due + std::chrono::seconds(2));
            }
            break;
        }
        case 'O':
            if (!streaming_) {
                streaming_ = true;
                start_ = now;
                next_ = 0;
            }
            break;
        case 'P': streaming_ = false; break;
        case 'S':
            base_ = false;
            testSignal_ = false;
            break;
        case 'B': base_ = true; break;
        case 'A': base_ = false; break;
        case 'L': testSignal_ = true; break;
        case 'C': case 'U': case 'Z': case 'F': case 'G': case 'J': case 'K': case 'l': case 'd':
            logged_ += c;
            break;
        default: break;
        }
    }
}

Bytes UsbR2UnitModel::CalibrationReply() const
{
    Bytes b;
    for (int z : o_.zero)
        PutWord(b, z);
    for (int r : o_.raw)
        PutWord(b, r);
    return b;
}

std::uint16_t UsbR2UnitModel::StatusOf(long long frame) const
{
    std::uint16_t s = std::uint16_t((electrodes_ & 0x0FFE) | (saturation_ & 0xF000));
    if (pacemakerMs_ > 0 && frame % std::max<long long>(1, (long long)pacemakerMs_ * SetsPerSecond / 1000) == 0)
        s |= 1;
    return s;
}

Bytes UsbR2UnitModel::Frame(long long frame) const
{
    Bytes b{0x55, 0xAA};
    PutWord(b, StatusOf(frame));
    const auto counts = signal_.Set(frame, {o_.bpm, o_.rAmplitude, 0});
    for (std::size_t k = 0; k < 9; ++k) {
        double v = 0;
        if (base_)
            v = 0;
        else if (testSignal_)
            v = (frame / (SetsPerSecond / 2)) % 2 == 0 ? CountsPerMv : 0;
        else
            v = counts[k];
        // The unit sends raw words: the program's calibration turns them back into counts.
        PutWord(b, int(std::clamp(std::lround(v * o_.raw[k] / 328.0), -32768L, 32767L)));
    }
    return b;
}

void UsbR2UnitModel::Advance(Time now, std::vector<Bytes> &frames)
{
    last_ = now;
    while (!pending_.empty() && pending_.front().first <= now) {
        frames.push_back(std::move(pending_.front().second));
        pending_.pop_front();
    }
    while (streaming_) {
        const Time due = start_ + Time((next_ + 1) * 1'000'000'000LL / SetsPerSecond);
        if (due > now)
            break;
        frames.push_back(Frame(setIndex_++));
        ++next_;
    }
}

std::optional<Time> UsbR2UnitModel::NextDue() const
{
    std::optional<Time> due;
    if (!pending_.empty())
        due = std::max(pending_.front().first, last_);
    if (streaming_) {
        const Time frame = start_ + Time((next_ + 1) * 1'000'000'000LL / SetsPerSecond);
        due = due ? std::min(*due, frame) : frame;
    }
    return due;
}

std::string UsbR2UnitModel::Command(const std::string &line)
{
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (std::string comum = UnitCommonCommand(word, in, {o_.bpm, streaming_, "frames", setIndex_, base_, logged_});
        !comum.empty())
        return comum;
    // A channel position (0 to 8, or "all") and a value.
    const auto perChannel = [&](std::array<int, 9> &values, long long low, long long high) {
        std::string k;
        long long v = 0;
        if (!(in >> k >> v) || v < low || v > high)
            return false;
        if (k == "all") {
            values.fill(int(v));
            return true;
        }
        if (k.size() != 1 || k[0] < '0' || k[0] > '8')
            return false;
        values[std::size_t(k[0] - '0')] = int(v);
        return true;
    };
    long long a = 0;
    if (word == "raw") {
        if (!perChannel(o_.raw, -32768, 32767))
            return "error: raw K|all V";
    } else if (word == "zero") {
        if (!perChannel(o_.zero, -32768, 32767))
            return "error: zero K|all V";
    } else if (word == "version") {
        std::string v;
        if (!(in >> v) || v.size() > 9)
            return "error: version TEXT (up to 9 characters)";
        o_.version = v;
    } else if (word == "calibration-delay") {
        if (!(in >> a) || a < 0 || a > 60000)
            return "error: calibration-delay MS";
        o_.calibrationDelayMs = int(a);
    } else if (word == "calibration") {
        std::string m;
        in >> m;
        if (m == "normal")
            calibration_ = Calibration::Normal;
        else if (m == "none")
            calibration_ = Calibration::None;
        else if (m == "split")
            calibration_ = Calibration::Split;
        else
            return "error: calibration normal|none|split";
    } else if (word == "electrodes" || word == "saturation") {
        unsigned v = 0;
        if (!(in >> std::hex >> v) || v > 0xFFFF)
            return "error: " + word + " HEX";
        (word == "electrodes" ? electrodes_ : saturation_) = std::uint16_t(v);
    } else if (word == "pacemaker") {
        if (!(in >> a) || a < 0 || a > 60000)
            return "error: pacemaker MS";
        pacemakerMs_ = int(a);
    } else {
        return {};
    }
    return "ok";
}

} // namespace sim
