#include "tools/sim/TrafficLog.h"

#include <cctype>
#include <cstdio>

namespace sim {

Bytes TrafficLog::BytesOf(Direction direction) const
{
    Bytes all;
    for (const TrafficEntry &e : entries)
        if (e.direction == direction)
            all.insert(all.end(), e.bytes.begin(), e.bytes.end());
    return all;
}

std::string ToHex(const Bytes &bytes)
{
    std::string text;
    char digits[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(digits, sizeof digits, i ? " %02X" : "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

bool FromHex(const std::string &text, Bytes &bytes)
{
    bytes.clear();
    int high = -1;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return high < 0;
}

std::string TrafficLog::Hex() const
{
    std::string text;
    char head[48];
    for (const TrafficEntry &e : entries) {
        const long long us = std::chrono::duration_cast<std::chrono::microseconds>(e.at).count();
        std::snprintf(head, sizeof head, "%6lld.%06lld %c ", us / 1000000, us % 1000000,
                      e.direction == Direction::ToDevice ? '>' : '<');
        text += head;
        text += ToHex(e.bytes);
        text += '\n';
    }
    return text;
}

} // namespace sim
