#include "tools/sim/UnitCommands.h"

#include <sstream>

namespace sim {

std::string UnitCommonCommand(const std::string &word, std::istream &in, const UnitCommandState &unit)
{
    if (word == "bpm") {
        long long a = 0;
        if (!(in >> a) || a < 20 || a > 300)
            return "error: bpm 20..300";
        unit.bpm = double(a);
        return "ok";
    }
    if (word == "stop") {
        unit.streaming = false;
        return "ok";
    }
    if (word == "status") {
        std::ostringstream s;
        s << (unit.streaming ? "streaming" : "stopped") << ' ' << unit.counted << ' ' << unit.count << " base "
          << unit.base << " logged " << unit.logged;
        return s.str();
    }
    return {};
}

} // namespace sim
