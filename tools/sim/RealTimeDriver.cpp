/*
 * Runs a thread that services the attached simulators until Stop raises a flag and joins.
 */
#include "tools/sim/RealTimeDriver.h"

namespace sim {

void RealTimeDriver::Start()
{
    // Assigning to a thread that is still joinable would end the program.
    Stop();
    stop_ = false;
    thread_ = std::thread([this] {
        const auto start = std::chrono::steady_clock::now();
        while (!stop_) {
            const Time now = std::chrono::steady_clock::now() - start;
            for (Simulator *s : simulators_)
                s->Service(now);
            std::this_thread::sleep_for(period_);
        }
    });
}

void RealTimeDriver::Stop()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

} // namespace sim
