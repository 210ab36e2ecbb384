#pragma once
// Real time for simulated devices (kvsim): a thread serves the attached simulators every few
// milliseconds at the time since Start, read on the steady clock.
//
// Threads: Attach before Start; Start and Stop on the owner's thread. The simulators must
// outlive Stop.

#include "tools/sim/Simulator.h"

#include <atomic>
#include <thread>
#include <vector>

namespace sim {

class RealTimeDriver {
public:
    explicit RealTimeDriver(Time period = std::chrono::milliseconds(2)) : period_(period) {}
    ~RealTimeDriver() { Stop(); }
    RealTimeDriver(const RealTimeDriver &) = delete;
    RealTimeDriver &operator=(const RealTimeDriver &) = delete;

    void Attach(Simulator &simulator) { simulators_.push_back(&simulator); }
    void Start();
    void Stop();

private:
    Time period_;
    std::vector<Simulator *> simulators_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

} // namespace sim
