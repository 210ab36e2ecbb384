#pragma once
// The harness commands that the treadmill models of families A, B, D and E share: "state" (the
// model's state line), "notes" (one line per note, or "none"), and "<word> <n>", a whole n >= 0,
// for the settings each model names. Answers "ok" when done, nothing when the line is not
// understood.
//
// Threads: the harness's, as the model's own Command.

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace sim {

struct TreadmillSetting {
    const char *word; // nullptr: not offered by this model
    std::function<void(long long)> set;
};

std::string TreadmillCommand(const std::string &line, const std::function<std::string()> &state,
                             const std::vector<std::string> &notes, std::initializer_list<TreadmillSetting> settings);

} // namespace sim
