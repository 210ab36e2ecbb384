// The device models of kvsim.
//
// Adding a device: write its model (a DeviceModel) as tools/sim/<Name>Model.h/.cpp (every .cpp
// in this folder is built into the library), include its header in its slot below, and replace
// its slot line in the table with one entry:
//     {"treadmill", Role::Treadmill, "treadmill; --model N (0..10)",
//      [](const ModelOptions &o) -> std::unique_ptr<DeviceModel> { return std::make_unique<TreadmillModel>(o); }},
// `kvsim <name> --alias COMn` then serves it, and `kvsim all` serves it on the port the settings
// give its role, with the option "model" set to the configured model number. Options come as
// ModelOptions (--key value pairs, and --seed); a bad option throws std::invalid_argument with a
// text for the user. Keep each slot on its own lines so the additions merge apart.
#include "tools/sim/ModelRegistry.h"

#include "tools/sim/EchoModel.h"

// include slot: acquisition unit

// include slot: treadmill

// include slot: cycle ergometer

// include slot: blood-pressure monitor
#include "tools/sim/PressureModel.h"

#include <stdexcept>

namespace sim {

namespace {

const ModelEntry table[] = {
    {"echo", Role::None, "sends back every byte it receives; --baud N (9600)",
     [](const ModelOptions &o) -> std::unique_ptr<DeviceModel> {
         return std::make_unique<EchoModel>(static_cast<int>(o.Int("baud", 9600)));
     }},

    // slot: acquisition unit (Role::Unit)

    // slot: treadmill (Role::Treadmill)

    // slot: cycle ergometer (Role::CycleErgometer)

    // slot: blood-pressure monitor (Role::PressureMonitor)
    {"pressure", Role::PressureMonitor,
     "blood-pressure monitor, 2400 baud; --values S/D/HR (120/80/72) --status XYZ (000) --measure S (40) "
     "--init MS (500) --bytes MS (0: whole replies, else byte by byte with this gap)",
     [](const ModelOptions &o) -> std::unique_ptr<DeviceModel> { return MakePressureModel(o); }},
};

} // namespace

long long ModelOptions::Int(const std::string &key, long long fallback) const
{
    const auto it = values.find(key);
    if (it == values.end())
        return fallback;
    std::size_t used = 0;
    long long value = 0;
    try {
        value = std::stoll(it->second, &used);
    } catch (const std::exception &) {
        used = 0;
    }
    if (used == 0 || used != it->second.size())
        throw std::invalid_argument("--" + key + " needs a whole number, not \"" + it->second + "\"");
    return value;
}

std::string ModelOptions::Text(const std::string &key, const std::string &fallback) const
{
    const auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
}

std::span<const ModelEntry> Models() { return table; }

const ModelEntry *FindModel(const std::string &name)
{
    for (const ModelEntry &e : table)
        if (name == e.name)
            return &e;
    return nullptr;
}

const ModelEntry *FindModel(Role role)
{
    for (const ModelEntry &e : table)
        if (e.role == role)
            return &e;
    return nullptr;
}

} // namespace sim
