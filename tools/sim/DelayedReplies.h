#pragma once
// The replies a device model has written and the harness delivers at their due time, oldest
// first; and the text of a model's "notes" command.
//
// Threads: one at a time (the harness's), as the model that owns it.

#include "tools/sim/DeviceModel.h"

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sim {

class DelayedReplies {
public:
    void Add(Time due, Bytes bytes) { pending_.push_back({due, std::move(bytes)}); }
    // Appends to `frames` every reply due up to `now`, in order.
    void Release(Time now, std::vector<Bytes> &frames)
    {
        while (!pending_.empty() && pending_.front().due <= now) {
            frames.push_back(std::move(pending_.front().bytes));
            pending_.pop_front();
        }
    }
    std::optional<Time> NextDue() const
    {
        if (pending_.empty())
            return std::nullopt;
        return pending_.front().due;
    }

private:
    struct Pending {
        Time due;
        Bytes bytes;
    };
    std::deque<Pending> pending_;
};

// One line per note, or "none".
inline std::string NotesText(const std::vector<std::string> &notes)
{
    std::string all;
    for (const auto &n : notes)
        all += n + "\n";
    return all.empty() ? "none" : all;
}

} // namespace sim
