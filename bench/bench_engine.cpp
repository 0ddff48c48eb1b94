// Cost of the engine per block of audio: block section plus the sample section over both channels,
// per engine and rate, driven as the shell drives it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "effect/audio/offline_host.h"

namespace {

void BM_EngineBlock(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0));
    const int32_t block = 512;
    tolvanek::OfflineHost host(rate, block);
    host.set_slider(5, static_cast<double>(state.range(1)));
    host.set_slider(1, -3);
    std::vector<double> left(block), right(block);
    double phase = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < block; ++i) {
            left[i] = right[i] = 0.4 * std::sin(phase);
            phase += 2 * 3.141592653589793 * 196 / rate;
        }
        host.process(left.data(), right.data(), left.data(), right.data(), block);
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * block);
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(block) / rate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EngineBlock)->ArgsProduct({{48000, 96000}, {0, 1, 2, 3}})->ArgNames({"rate", "engine"});

}  // namespace

BENCHMARK_MAIN();
