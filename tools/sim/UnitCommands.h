#pragma once
// The test commands both simulated USB acquisition units take besides their own.
//
// Threads: the model's (see DeviceModel.h).

#include <istream>
#include <string>

namespace sim {

// What the shared commands read and change in a unit model.
struct UnitCommandState {
    double &bpm;
    bool &streaming;
    const char *counted; // what `count` counts in the status line ("sets", "frames")
    long long count;
    bool base;
    const std::string &logged; // the command letters the unit only records
};

// "bpm N" (20 to 300), "stop", and "status" ("streaming" or "stopped", the count, base mode and
// the logged letters). Returns the answer ("ok" or "error: ..." for the first two), or an empty
// text for a word that is not one of these; `word` is the line's first word, `in` the rest.
std::string UnitCommonCommand(const std::string &word, std::istream &in, const UnitCommandState &unit);

} // namespace sim
