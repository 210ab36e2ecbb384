#include "tools/sim/TreadmillCommand.h"

#include "tools/sim/DelayedReplies.h"

#include <sstream>

namespace sim {

std::string TreadmillCommand(const std::string &line, const std::function<std::string()> &state,
                             const std::vector<std::string> &notes, std::initializer_list<TreadmillSetting> settings)
{
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "state")
        return state();
    if (word == "notes")
        return NotesText(notes);
    long long n = 0;
    if (!(in >> n) || n < 0)
        return {};
    for (const TreadmillSetting &s : settings)
        if (s.word && word == s.word) {
            s.set(n);
            return "ok";
        }
    return {};
}

} // namespace sim
