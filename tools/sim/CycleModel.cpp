#include "tools/sim/CycleModel.h"

#include <charconv>
#include <sstream>

namespace sim {

namespace {

constexpr Time kPeriod = std::chrono::seconds(1);

std::optional<int> ParseInt(const std::string &text)
{
    int value = 0;
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

} // namespace

CycleModel::CycleModel(int cadence) : cadence_(cadence), nextCadence_(kPeriod) {}

void CycleModel::Receive(const std::uint8_t *data, std::size_t count, Time now)
{
    lastNow_ = std::max(lastNow_, now);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = data[i];
        if (pending_.empty()) {
            if (b == 0xAA) {
                torque_ = false;
                load_ = 0;
                ++resets_;
            } else if (b == 0xA0) {
                pending_.push_back(b);
            }
            continue;
        }
        pending_.push_back(b);
        if (pending_.size() < 5)
            continue;
        const Bytes frame = std::move(pending_);
        pending_.clear();
        const bool kindOk = frame[1] == '0' || frame[1] == '1';
        bool digitsOk = true;
        int value = 0;
        for (int k = 2; k < 5; ++k) {
            digitsOk = digitsOk && frame[k] >= '0' && frame[k] <= '9';
            value = value * 10 + (frame[k] - '0');
        }
        if (kindOk && digitsOk) { // an ergometer ignores a frame it cannot read
            torque_ = frame[1] == '1';
            load_ = value;
            ++loads_;
        }
    }
}

void CycleModel::Advance(Time now, std::vector<Bytes> &frames)
{
    lastNow_ = std::max(lastNow_, now);
    if (xonAsked_) {
        xonAsked_ = false;
        xonAt_.reset();
        frames.push_back({Xon});
    }
    if (xoffAsked_) {
        xoffAsked_ = false;
        frames.push_back({Xoff});
        if (xoffFor_ >= Time(0))
            xonAt_ = now + xoffFor_;
        else
            xonAt_.reset();
    }
    // Merge the XON into the cadence frames in time order.
    while (true) {
        const bool cadenceDue = nextCadence_ <= now;
        const bool xonDue = xonAt_ && *xonAt_ <= now;
        if (!cadenceDue && !xonDue)
            break;
        if (xonDue && (!cadenceDue || *xonAt_ <= nextCadence_)) {
            xonAt_.reset();
            frames.push_back({Xon});
            continue;
        }
        // A stall longer than a period costs frames instead of sending a burst.
        if (now - nextCadence_ >= kPeriod)
            nextCadence_ += (now - nextCadence_) / kPeriod * kPeriod;
        const int c = cadence_;
        Bytes frame{'B', static_cast<std::uint8_t>('0' + c / 100), static_cast<std::uint8_t>('0' + c / 10 % 10),
                    static_cast<std::uint8_t>('0' + c % 10), '0', '0', '0'};
        if (garble_) {
            garble_ = false;
            frame[2] = '?';
        }
        frames.push_back(std::move(frame));
        nextCadence_ += kPeriod;
    }
}

std::optional<Time> CycleModel::NextDue() const
{
    if (xoffAsked_ || xonAsked_)
        return lastNow_;
    Time due = nextCadence_;
    if (xonAt_ && *xonAt_ < due)
        due = *xonAt_;
    return due;
}

std::string CycleModel::Command(const std::string &line)
{
    std::istringstream in(line);
    std::string word, arg, extra;
    in >> word >> arg >> extra;
    if (!extra.empty())
        return {};
    if (word == "cadence") {
        if (!arg.empty()) {
            const auto v = ParseInt(arg);
            if (!v || *v < 0 || *v > 999)
                return "error: cadence 0..999";
            cadence_ = *v;
        }
        return std::to_string(cadence_) + " rpm";
    }
    if (word == "load" && arg.empty()) {
        if (!torque_)
            return std::to_string(load_) + " W";
        const int hundredths = load_ % 100;
        return std::to_string(load_ / 100) + "," + (hundredths < 10 ? "0" : "") + std::to_string(hundredths) +
               " kgfm";
    }
    if (word == "xoff") {
        Time hold{-1};
        if (!arg.empty()) {
            const auto ms = ParseInt(arg);
            if (!ms || *ms < 0)
                return "error: xoff [ms]";
            hold = std::chrono::milliseconds(*ms);
        }
        xoffAsked_ = true;
        xoffFor_ = hold;
        return "xoff";
    }
    if (word == "xon" && arg.empty()) {
        xoffAsked_ = false;
        xonAsked_ = true;
        return "xon";
    }
    if (word == "garble" && arg.empty()) {
        garble_ = true;
        return "garble";
    }
    return {};
}

} // namespace sim
