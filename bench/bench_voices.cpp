// Cost of the frame engine's voices per block: "LD" with the main voice alone, with the octave voice,
// with three harmony voices, and with both, at 48 and 96 kHz, driven as the shell drives it.
#include <benchmark/benchmark.h>

#include "bench/engine_blocks.h"
#include "hosting/offline_host.h"

namespace {

void BM_Voices(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0));
    const bool octave = state.range(1) != 0;
    const bool harmony = state.range(2) != 0;
    const int32_t block = 512;
    tolvanek::OfflineHost host(rate, block);
    host.set_slider(1, 2);
    host.set_slider(3, octave ? 1 : 0);
    host.set_slider(4, 50);
    host.set_slider(10, harmony ? 1 : 0);
    host.set_slider(13, 4);
    host.set_slider(14, 7);
    host.set_slider(15, -5);
    run_sine_blocks(state, host, rate, block);
}
BENCHMARK(BM_Voices)->ArgsProduct({{48000, 96000}, {0, 1}, {0, 1}})->ArgNames({"rate", "oct", "harmony"});

}  // namespace

BENCHMARK_MAIN();
