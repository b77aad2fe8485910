#pragma once

#include <benchmark/benchmark.h>
#include <chrono>

// Runs our encoder and the reference one after the other in every iteration,
// so a busy machine slows both alike; the reported time is ours, and the
// counters "ref_ms" and "time_ratio" say how we compare. Each callable keeps
// its own output (and hands it to benchmark::DoNotOptimize). Returns the
// seconds spent in ours over all iterations.
template <typename Ours, typename Reference>
double timeAgainstReference(benchmark::State &state, Ours &&ours, Reference &&reference)
{
    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ours();
        const auto t1 = Clock::now();
        reference();
        const auto t2 = Clock::now();
        const double o = std::chrono::duration<double>(t1 - t0).count();
        oursSeconds += o;
        referenceSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(o);
    }
    const double n = double(state.iterations());
    state.counters["ref_ms"] = referenceSeconds / n * 1e3;
    state.counters["time_ratio"] = oursSeconds / referenceSeconds;
    return oursSeconds;
}
