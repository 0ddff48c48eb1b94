// One frame of 200 anti-aliased shapes at 460 x 690 (discs, capped lines, rounded bars, arc bands; four
// colours, some translucent), rasterized and blended; and the same frame replayed from the draw cache.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <vector>

#include "runtime/gfx/draw_cache_ops.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/gfx/gfx_context.h"
#include "runtime/gfx/hq_draw.h"
#include "runtime/program.h"
#include "tests/support/empty_program.h"

namespace {

// A program with its own drawing context in high-quality frames.
class BenchProgram : public jsfx::test_support::EmptyProgram {
public:
    BenchProgram() : EmptyProgram(1 << 16) {
        gfx = &context;
        gfx_hq = 1;
    }
    jsfx::GfxContext context;
};

constexpr int width = 460, height = 690, shapes = 200;

using Builtin = double (*)(jsfx::Program&, int, double* const*);

double call(Builtin fn, jsfx::Program& p, std::initializer_list<double> values) {
    double storage[8];
    double* args[8];
    int n = 0;
    for (double v : values) {
        storage[n] = v;
        args[n] = &storage[n];
        ++n;
    }
    return fn(p, n, args);
}

// The 200 shapes: every 50 a new colour (a new batch), the second and fourth colours translucent.
void draw_shapes(jsfx::Program& p) {
    for (int i = 0; i < shapes; ++i) {
        if (i % 50 == 0) {
            const int c = i / 50;
            p.gfx_r = c & 1 ? 0.9 : 0.2;
            p.gfx_g = c & 2 ? 0.8 : 0.3;
            p.gfx_b = 0.5;
            p.gfx_a = c % 2 ? 0.6 : 1.0;
        }
        const double x = 20 + (i * 37) % 420, y = 20 + (i * 53) % 650;
        switch (i % 4) {
            case 0: call(jsfx::builtins::gfx_hq_disc, p, {x, y, 6.0 + i % 9}); break;
            case 1: call(jsfx::builtins::gfx_hq_line, p, {x, y, x + 30, y + 12, 2.5}); break;
            case 2: call(jsfx::builtins::gfx_hq_rrect, p, {x - 20, y - 6, 40, 12, 6}); break;
            default: call(jsfx::builtins::gfx_hq_arc, p, {x, y, 14, -2.2, 2.2, 3, 1}); break;
        }
    }
}

void BM_HqFrame200Shapes(benchmark::State& state) {
    BenchProgram p;
    jsfx::GfxContext& g = p.context;
    for (auto _ : state) {
        g.begin_frame(p, width, height, 1.0);
        draw_shapes(p);
        g.flush_hq_batch();
        benchmark::DoNotOptimize(g.framebuffer_bits());
    }
    state.SetItemsProcessed(state.iterations() * shapes);
}
BENCHMARK(BM_HqFrame200Shapes)->Unit(benchmark::kMicrosecond);

// The same frame wrapped in one cached stretch: from the third frame on, only recorded and put back.
void BM_HqFrame200ShapesCached(benchmark::State& state) {
    BenchProgram p;
    jsfx::GfxContext& g = p.context;
    int kept = 0;
    for (auto _ : state) {
        g.begin_frame(p, width, height, 1.0);
        call(jsfx::builtins::gfx_rect, p, {0, 0, 1, 1});
        call(jsfx::builtins::gfx_cache_begin, p, {1});
        draw_shapes(p);
        kept += static_cast<int>(call(jsfx::builtins::gfx_cache_end, p, {1, 0, 0, width, height}));
        g.flush_hq_batch();
    }
    state.counters["kept"] = benchmark::Counter(kept, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HqFrame200ShapesCached)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
