// Cost of the engine per block of audio: block section plus the sample section over both channels,
// per engine and rate, driven as the shell drives it.
#include <benchmark/benchmark.h>

#include "bench/engine_blocks.h"
#include "hosting/offline_host.h"

namespace {

void BM_EngineBlock(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0));
    const int32_t block = 512;
    tolvanek::OfflineHost host(rate, block);
    host.set_slider(5, static_cast<double>(state.range(1)));
    host.set_slider(1, -3);
    run_sine_blocks(state, host, rate, block);
}
BENCHMARK(BM_EngineBlock)->ArgsProduct({{48000, 96000}, {0, 1, 2, 3}})->ArgNames({"rate", "engine"});

}  // namespace

BENCHMARK_MAIN();
