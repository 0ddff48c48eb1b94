// One full-window frame of the pedal's kind at 460 x 690: the plate scaled down from its sheet, eight
// knobs of two rotated layers (multiply and add), 200 small rectangles and 20 strings. Target: under
// 4 ms per frame on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "resources/embedded_sheets.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/gfx/gfx_context.h"
#include "runtime/program.h"
#include "tests/gfx/test_program.h"

namespace {

// Times the same frame drawn again and again through the drawing built-ins, with the font and
// images set up once beforehand. The benchmark loads sheets 0 and 1 as images 10 and 11, fills the
// string slots and configures font 2; draw_frame depends on all of that and only varies the knob
// angle. Built-ins take an array of pointers to doubles, so call keeps its own copy of the values
// and points into it, which is valid only until the built-in returns.
template <class F>
void call(F f, jsfx::Program& p, std::vector<double> args) {
    std::vector<double*> ptrs;
    for (double& v : args) ptrs.push_back(&v);
    f(p, static_cast<int>(ptrs.size()), ptrs.data());
}

void draw_frame(jsfx::Program& p, jsfx::GfxContext& g, int frame) {
    using namespace jsfx::builtins;
    g.begin_frame(p, 460, 690, 1.0);
    call(gfx_set, p, {1});
    // Both axes shrink by the same factor, 1024 / 460 = 1536 / 690, about 2.23, so the plate keeps
    // its proportions.
    call(gfx_blit, p, {10, 1, 0, 0, 0, 1024, 1536, 0, 0, 460, 690});
    for (int k = 0; k < 8; ++k) {
        // Two rows of four: k = 5 lands at x = 140, y = 350. The frame term turns each knob a
        // little, so successive frames are not identical.
        const double x = 40 + (k % 4) * 100, y = 200 + (k / 4) * 150, angle = 0.3 * k + 0.01 * frame;
        call(gfx_set, p, {1, 1, 1, 0.8, 48});
        call(gfx_blit, p, {11, 1, angle, 0, 0, 120, 120, x, y, 60, 60});
        call(gfx_set, p, {1, 1, 1, 0.6, 16});
        call(gfx_blit, p, {11, 1, angle, 120, 0, 120, 120, x, y, 60, 60});
    }
    for (int i = 0; i < 200; ++i) {
        call(gfx_set, p, {(i % 7) / 7.0, (i % 5) / 5.0, 0.5});
        // Cells are 11 apart for 8-pixel squares; the last, i = 199, starts at 439, 604 and stays
        // inside the window.
        call(gfx_rect, p, {double(10 + (i % 40) * 11), double(560 + (i / 40) * 11), 8, 8});
    }
    call(gfx_set, p, {0.9, 0.9, 0.8});
    call(gfx_setfont, p, {2});
    for (int s = 0; s < 20; ++s) {
        p.gfx_x = 20 + (s % 2) * 220;
        p.gfx_y = 20 + (s / 2) * 16;
        call(gfx_drawstr, p, {double(s % 4)});
    }
    g.flush_hq_batch();
}

void BM_FullWindowFrame(benchmark::State& state) {
    TestProgram p;
    jsfx::GfxContext g;
    p.gfx = &g;
    for (int id = 0; id < 2; ++id) {
        const tolvanek::resources::Sheet& sheet = tolvanek::resources::sheet(id);
        if (g.load_png(10 + id, sheet.data, sheet.size) < 0) state.SkipWithError("sheet did not load");
    }
    p.string_slots[0] = "TOLVANEK  pitch pedal";
    p.string_slots[1] = "Semitones  -12  +7";
    p.string_slots[2] = "Громкость \u2212 \u2039A\u203A";
    p.string_slots[3] = "Harmony: major third";
    p.string_slots[9] = "Arial";
    // The face argument is a string slot number: 9 refers to "Arial" above.
    double index = 2, face = 9, size = 14;
    double* font_args[3] = {&index, &face, &size};
    jsfx::builtins::gfx_setfont(p, 3, font_args);
    int frame = 0;
    draw_frame(p, g, frame++);  // warm the glyph cache
    for (auto _ : state) {
        draw_frame(p, g, frame++);
        benchmark::DoNotOptimize(g.framebuffer_bits()[1000]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FullWindowFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
