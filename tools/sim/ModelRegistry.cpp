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
#include "tools/sim/BluetoothModel.h"

// include slot: treadmill
#include "tools/sim/QueuedTreadmillModel.h"
#include "tools/sim/TreadmillModel.h"
#include "tools/sim/PalveraModel.h"

// include slot: cycle ergometer
#include "tools/sim/CycleModel.h"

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
    {"bluetooth", Role::Unit,
     "Bluetooth acquisition unit; --bpm N (75), --amp-r MV (1.2, the R wave), --st MV (0, the ST shift), --record F.hea (WFDB, in place of the beat train), --counter I "
     "(set counter on sent channel 0..8), --raw N (328), --version T (V01.19), --serial T, --loss F, --corrupt F "
     "(fractions of data frames)",
     [](const ModelOptions &o) -> std::unique_ptr<DeviceModel> { return MakeBluetoothModel(o); }},

    // slot: treadmill (Role::Treadmill)
    {"treadmill", Role::Treadmill,
     "treadmill; --model N (0..10), --ack-delay MS (50, models 5 to 10), --startup MS (2000, model 6), "
     "--hours N (1234, model 10), --reservoir low|ok (ok, model 10)",
     [](const ModelOptions &o) -> std::unique_ptr<DeviceModel> {
         const int model = static_cast<int>(o.Int("model", 0));
         if (model == 7 || model == 10) {
             PalveraModel::Options p;
             p.model = model;
             p.ackDelay = std::chrono::milliseconds(o.Int("ack-delay", 50));
             p.usageHours = static_cast<int>(o.Int("hours", 1234));
             const std::string reservoir = o.Text("reservoir", "ok");
             if (reservoir != "low" && reservoir != "ok")
                 throw std::invalid_argument("--reservoir is low or ok, not \"" + reservoir + "\"");
             p.reservoirLow = reservoir == "low";
             return std::make_unique<PalveraModel>(p);
         }
         if (model == 8 || model == 9) {
             QueuedTreadmillModel::Options q;
             q.model = model;
             q.ackDelay = std::chrono::milliseconds(o.Int("ack-delay", 50));
             return std::make_unique<QueuedTreadmillModel>(q);
         }
         TreadmillModel::Options t;
         t.model = static_cast<int>(o.Int("model", 0));
         t.ackDelay = std::chrono::milliseconds(o.Int("ack-delay", 50));
         t.startupTime = std::chrono::milliseconds(o.Int("startup", 2000));
         return std::make_unique<TreadmillModel>(t);
     }},

    // slot: cycle ergometer (Role::CycleErgometer)
    {"cycle", Role::CycleErgometer, "cycle ergometer CG-04/CG-08, 9600 baud; --cadence N rpm (60)",
     [](const ModelOptions &o) -> std::unique_ptr<DeviceModel> {
         const long long cadence = o.Int("cadence", 60);
         if (cadence < 0 || cadence > 999)
             throw std::invalid_argument("--cadence must be 0 to 999");
         return std::make_unique<CycleModel>(static_cast<int>(cadence));
     }},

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
