#include "tools/sim/EchoModel.h"

namespace sim {

void EchoModel::Receive(const std::uint8_t *data, std::size_t count, Time now)
{
    due_.emplace_back(now, Bytes(data, data + count));
}

void EchoModel::Advance(Time now, std::vector<Bytes> &frames)
{
    while (!due_.empty() && due_.front().first <= now) {
        frames.push_back(std::move(due_.front().second));
        due_.pop_front();
    }
}

std::optional<Time> EchoModel::NextDue() const
{
    if (due_.empty())
        return std::nullopt;
    return due_.front().first;
}

} // namespace sim
