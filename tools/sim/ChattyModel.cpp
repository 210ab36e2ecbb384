#include "tools/sim/ChattyModel.h"

namespace sim {

ChattyModel::ChattyModel(std::uint64_t seed, Time period, int baud)
    : state_(seed * 0x9E3779B97F4A7C15ull + 1), period_(period > Time::zero() ? period : std::chrono::milliseconds(20)),
      baud_(baud), nextFrame_(period_)
{
}

std::uint64_t ChattyModel::next()
{
    // xorshift64*
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
}

void ChattyModel::Receive(const std::uint8_t *data, std::size_t count, Time now)
{
    Bytes answer(data, data + count);
    for (auto &b : answer)
        ++b;
    answers_.emplace_back(now, std::move(answer));
}

void ChattyModel::Advance(Time now, std::vector<Bytes> &frames)
{
    while (!answers_.empty() && answers_.front().first <= now) {
        frames.push_back(std::move(answers_.front().second));
        answers_.pop_front();
    }
    while (nextFrame_ <= now) {
        Bytes frame(4 + next() % 16);
        for (auto &b : frame)
            b = static_cast<std::uint8_t>(next());
        frames.push_back(std::move(frame));
        nextFrame_ += period_;
    }
}

std::optional<Time> ChattyModel::NextDue() const
{
    if (!answers_.empty() && answers_.front().first < nextFrame_)
        return answers_.front().first;
    return nextFrame_;
}

} // namespace sim
