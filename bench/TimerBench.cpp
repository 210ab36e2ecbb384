// Lateness of timer ticks (how long after its absolute deadline each callback starts) while the
// window thread is busy computing. Reported as counters: mean and worst lateness in
// microseconds and the worst as a fraction of the period. The origin is read just before the
// event starts, so each figure may include the few microseconds the start itself takes.
#include "platform/timer/SteadyClock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <vector>

using namespace std::chrono;
using platform::timer::SteadyClock;

static void BM_TimerLateness(benchmark::State &state)
{
    const int period = static_cast<int>(state.range(0));
    const int wanted = static_cast<int>(state.range(1));
    SteadyClock clock;
    double meanUs = 0, worstUs = 0;
    for (auto _ : state) {
        std::vector<nanoseconds> late;
        late.reserve(static_cast<std::size_t>(wanted));
        std::atomic<int> count{0};
        const nanoseconds origin = clock.now();
        const auto id = clock.startPeriodic(period, [&] {
            const int n = count.load(std::memory_order_relaxed);
            if (n >= wanted)
                return;
            late.push_back(clock.now() - (origin + milliseconds(period) * (n + 1)));
            count.store(n + 1, std::memory_order_release);
        });
        // The window thread stays busy for the whole run.
        double sink = 0;
        while (count.load(std::memory_order_acquire) < wanted) {
            for (int i = 1; i < 1000; ++i)
                sink += std::sqrt(static_cast<double>(i));
            benchmark::DoNotOptimize(sink);
        }
        clock.kill(id);

        nanoseconds sum{0}, worst{0};
        for (nanoseconds l : late) {
            sum += l;
            worst = std::max(worst, l);
        }
        meanUs = duration<double, std::micro>(sum).count() / static_cast<double>(late.size());
        worstUs = duration<double, std::micro>(worst).count();
    }
    state.counters["mean_late_us"] = meanUs;
    state.counters["worst_late_us"] = worstUs;
    state.counters["worst_late_per_period"] = worstUs / (period * 1000.0);
}

// {period in ms, ticks measured}: about one second at 10 ms, a handful of one-second ticks.
BENCHMARK(BM_TimerLateness)
    ->Args({10, 100})
    ->Args({1000, 3})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
