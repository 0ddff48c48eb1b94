// The plate's blit on its own: the 1024 x 1536 sheet scaled onto the two face sizes (bilinear, source
// alpha, copy), beside the plain per-pixel form it must match and the blit through kept samples that
// every frame after the first takes while the sheet is unchanged.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "runtime/gfx/raster/bitmap.h"
#include "runtime/gfx/raster/blend.h"
#include "runtime/gfx/raster/raster.h"

namespace {

using namespace jsfx::raster;

void fill_opaque(Bitmap& b) {
    uint32_t seed = 7;
    for (int i = 0; i < b.width() * b.height(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        b.bits()[i] = seed | 0xFF000000u;
    }
}

void sampled_blit(const Surface& dst, const Surface& src, int dx, int dy, int dw, int dh, float sx, float sy, float sw,
                  float sh, float alpha, int flags) {
    scaled_blit(dst, src, dx, dy, dw, dh, sx, sy, sw, sh, alpha, flags);
}

// The sheet never changes here, so one generation stands for it.
void kept_blit(const Surface& dst, const Surface& src, int dx, int dy, int dw, int dh, float sx, float sy, float sw,
               float sh, float alpha, int flags) {
    static ScaledBlitMemos memos;
    scaled_blit(dst, src, 1, memos, dx, dy, dw, dh, sx, sy, sw, sh, alpha, flags);
}

template <auto Blit>
void BM_PlateBlit(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Bitmap src(1024, 1536), dst(w, h);
    fill_opaque(src);
    for (auto _ : state) {
        Blit(dst.surface(), src.surface(), 0, 0, w, h, 0.0f, 0.0f, 1024.0f, 1536.0f, 1.0f,
             mode_copy | blit_filter | blit_source_alpha);
        benchmark::DoNotOptimize(dst.bits()[1000]);
    }
}
BENCHMARK(BM_PlateBlit<sampled_blit>)->Args({460, 690})->Args({1024, 1536})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlateBlit<scaled_blit_reference>)->Args({460, 690})->Args({1024, 1536})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlateBlit<kept_blit>)->Args({460, 690})->Args({1024, 1536})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
