// One frame of the pedal face as the editor draws it: the whole draw section over the plate, with a note
// on the display and the tuner's needle off centre, at the default 460 x 690 and at 1024 x 1536, with the
// draw-call cache on and off. Targets: at most 4 ms (460 x 690) and 8 ms (1024 x 1536) per frame on one
// core, cache or not.
#include <benchmark/benchmark.h>

#include "tests/interface/frame_driver.h"

namespace {

void BM_FaceFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    tolvanek_test::FrameDriver d(width, height);
    d.gfx.cache.disabled = state.range(2) == 0;
    d.p.left.tun_on = 1;
    d.p.left.tun_f = 446;  // A4, 24 cents sharp
    d.slider(1) = -2.5;
    d.slider(6) = 1;
    d.p.rr = 0.8655;
    for (int i = 0; i < 3; ++i) d.frame();  // sheets loaded, font built, glyphs cached
    for (auto _ : state) {
        d.frame();
        benchmark::DoNotOptimize(d.gfx.framebuffer_bits()[1000]);
    }
    state.SetLabel(state.range(2) ? "cache on" : "cache off");
}
BENCHMARK(BM_FaceFrame)
    ->Args({460, 690, 1})
    ->Args({460, 690, 0})
    ->Args({1024, 1536, 1})
    ->Args({1024, 1536, 0})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
