#include "tools/sim/ServedDevice.h"

namespace sim {

std::unique_ptr<PtySimulator> MakeServedDevice(const ModelEntry &entry, const ModelOptions &options,
                                               std::function<void(const TrafficEntry &)> logEntry)
{
    auto simulator = std::make_unique<PtySimulator>(entry.make(options));
    simulator->KeepTraffic(0);
    if (logEntry)
        simulator->SetLogSink(std::move(logEntry));
    return simulator;
}

} // namespace sim
