#include "tools/sim/UsbUnitModel.h"

#include "tools/sim/UnitCommands.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace sim {

namespace {

// The word codes' channels (DI, DII, CM5, V1 to V6) among the signal's (DI, DII, V1 to V6, CM5).
constexpr std::size_t FromSignal[9] = {0, 1, 8, 2, 3, 4, 5, 6, 7};

} // namespace

UsbUnitModel::UsbUnitModel(UsbUnitOptions options) : o_(std::move(options)), signal_(o_.record, CountsPerMv) {}

UsbUnitModel::~UsbUnitModel() = default;

void UsbUnitModel::Receive(const std::uint8_t *data, std::size_t count, Time now)
{
    for (std::size_t i = 0; i < count; ++i) {
        const char c = char(data[i]);
        switch (c) {
        case 'I': out_.push_back({'I'}); break;
        case 'E': out_.push_back({'E'}); break;
        case 'O':
            if (!streaming_) {
                streaming_ = true;
                start_ = now;
                next_ = 0;
            }
            break;
        case 'P': streaming_ = false; break;
        case 'S':
            mode_ = Mode::Signal;
            base_ = false;
            testSignal_ = false;
            break;
        case 'B': base_ = true; break;
        case 'A': base_ = false; break;
        case 'C': mode_ = Mode::ReferenceC; break;
        case 'U': mode_ = Mode::ReferenceU; break;
        case 'L': testSignal_ = true; break;
        case 'Z': case 'F': case 'G': case 'J': case 'K': logged_ += c; break;
        default: break;
        }
    }
}

std::array<int, 9> UsbUnitModel::Values(long long set) const
{
    std::array<int, 9> v = o_.zero;
    if (base_)
        return v; // the zero offsets alone
    const int resto = ((o_.referenceSum % 256) + 256) % 256;
    const int c = (o_.referenceSum - resto) / 256 + (set % 256 < resto ? 1 : 0);
    const auto signal = signal_.Set(set, {o_.bpm, o_.rAmplitude, 0});
    for (std::size_t k = 0; k < 9; ++k) {
        if (mode_ == Mode::ReferenceC)
            v[k] += c;
        else if (mode_ == Mode::ReferenceU)
            v[k] -= o_.amplitude[k] + c;
        else if (testSignal_)
            v[k] += (set / (SetsPerSecond / 2)) % 2 == 0 ? int(CountsPerMv) : 0;
        else
            v[k] += int(std::lround(signal[FromSignal[k]]));
    }
    return v;
}

Bytes UsbUnitModel::SetFrame(long long set, Time at) const
{
    Bytes b{0x55, 0xAA};
    const bool saturated = at < saturatedUntil_;
    const auto values = Values(set);
    for (int code = 0; code < 9; ++code) {
        const int sample = saturated ? 0xFFF : std::clamp(values[std::size_t(code)] + 2048, 0, 0xFFF);
        const auto w = std::uint16_t(code << 12 | sample);
        b.push_back(std::uint8_t(w & 0xFF));
        b.push_back(std::uint8_t(w >> 8));
    }
    return b;
}

void UsbUnitModel::Advance(Time now, std::vector<Bytes> &frames)
{
    last_ = now;
    for (Bytes &b : out_)
        frames.push_back(std::move(b));
    out_.clear();
    while (streaming_) {
        const Time due = start_ + Time((next_ + 1) * 1'000'000'000LL / SetsPerSecond);
        if (due > now)
            break;
        frames.push_back(SetFrame(setIndex_++, due));
        ++next_;
        ++setsSent_;
    }
}

std::optional<Time> UsbUnitModel::NextDue() const
{
    if (!out_.empty())
        return last_;
    if (!streaming_)
        return std::nullopt;
    return start_ + Time((next_ + 1) * 1'000'000'000LL / SetsPerSecond);
}

std::string UsbUnitModel::Command(const std::string &line)
{
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (std::string comum = UnitCommonCommand(word, in, {o_.bpm, streaming_, "sets", setsSent_, base_, logged_});
        !comum.empty())
        return comum;
    long long a = 0, b = 0;
    const auto channel = [&] { return bool(in >> a) && a >= 0 && a < 9 && bool(in >> b); };
    if (word == "zero") {
        if (!channel() || b < -2048 || b > 2047)
            return "error: zero CODE Z";
        o_.zero[std::size_t(a)] = int(b);
    } else if (word == "amplitude") {
        if (!channel() || b < -2048 || b > 2047)
            return "error: amplitude CODE J";
        o_.amplitude[std::size_t(a)] = int(b);
    } else if (word == "reference") {
        if (!(in >> a) || a < -2048 || a > 2047)
            return "error: reference C";
        o_.referenceSum = int(a) * 256;
    } else if (word == "reference-sum") {
        if (!(in >> a) || a < -2048 * 256 || a > 2047 * 256)
            return "error: reference-sum S";
        o_.referenceSum = int(a);
    } else if (word == "saturate") {
        if (!(in >> a) || a < 0)
            return "error: saturate MS";
        saturatedUntil_ = last_ + std::chrono::milliseconds(a);
    } else {
        return {};
    }
    return "ok";
}

} // namespace sim
