// Ten minutes of a chatty simulated device in-process, in virtual time, with the program's port
// reading what it says every 100 ms and writing a command every second. Reports the ratio of
// virtual to real time (target at least 600), for the harness's default 1 ms step and for a step
// as long as the device's frame period.
#include "platform/serial/Port.h"
#include "tools/sim/ChattyModel.h"
#include "tools/sim/ClockDriver.h"
#include "tools/sim/InProcessSimulator.h"
#include "tools/sim/ScopedCatalog.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace std::chrono_literals;

static void BM_ChattyTenMinutes(benchmark::State &state)
{
    const auto step = std::chrono::milliseconds(state.range(0));
    double ratio = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        platform::timer::VirtualClock clock;
        sim::InProcessSimulator device("bench", std::make_unique<sim::ChattyModel>(3, 20ms));
        sim::ScopedCatalog catalog({{"COM5", "sim:bench"}});
        sim::ClockDriver driver(clock, step);
        driver.Attach(device);
        platform::serial::Port port;
        port.SetClock(&clock);
        port.Open("COM5", {9600});
        char buffer[4096];
        const auto begin = std::chrono::steady_clock::now();
        for (int tenth = 0; tenth < 6000; ++tenth) {
            if (tenth % 10 == 0)
                port.Write("\x01", 1, 0ms);
            driver.Run(100ms);
            for (int n; (n = port.Read(buffer, sizeof buffer, 0ms)) > 0;)
                bytes += n;
        }
        const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        ratio = 600.0 / real;
    }
    state.counters["virtual_per_real"] = ratio;
    state.counters["bytes_read"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ChattyTenMinutes)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
