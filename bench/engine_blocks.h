// The timed loop shared by the engine benchmarks: a 196 Hz sine through the offline host, one block per
// iteration, reported as samples per second and as a multiple of real time.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "hosting/offline_host.h"

inline void run_sine_blocks(benchmark::State& state, tolvanek::OfflineHost& host, double rate, int32_t block) {
    std::vector<double> left(static_cast<std::size_t>(block)), right(static_cast<std::size_t>(block));
    double phase = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < block; ++i) {
            left[static_cast<std::size_t>(i)] = right[static_cast<std::size_t>(i)] = 0.4 * std::sin(phase);
            phase += 2 * 3.141592653589793 * 196 / rate;
        }
        host.process(left.data(), right.data(), left.data(), right.data(), block);
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * block);
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(block) / rate, benchmark::Counter::kIsIterationInvariantRate);
}
