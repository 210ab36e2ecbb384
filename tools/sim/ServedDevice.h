#pragma once
// A device as kvsim serves it: a simulator on a pseudo-terminal that keeps none of its traffic
// in memory. Each entry goes only to the given log line writer (kvsim's --log file), so
// kvsim's memory stays the same however long it serves.
//
// Threads: the owner's thread; the writer runs on the harness's thread.

#include "tools/sim/ModelRegistry.h"
#include "tools/sim/PtySimulator.h"

#include <functional>
#include <memory>

namespace sim {

// Throws as the model's make and PtySimulator's constructor do. `logEntry` may be empty.
std::unique_ptr<PtySimulator> MakeServedDevice(const ModelEntry &entry, const ModelOptions &options,
                                               std::function<void(const TrafficEntry &)> logEntry);

} // namespace sim
