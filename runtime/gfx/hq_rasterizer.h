// jsfx::HqRasterizer: the coverage accumulator behind the anti-aliased shapes.
//
// Invariants:
// - A batch is pending exactly when dirty_last >= dirty_first; the empty state is 0 / -1.
// - Every cell outside a dirty row's touched range, and every cell of a clean row, is 0.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/gfx/raster/bitmap.h"

namespace jsfx {

struct HqRasterizer {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;  // cells per row: width + 3
    std::vector<float> coverage;
    std::vector<int32_t> row_min;
    std::vector<int32_t> row_max;  // -1: row untouched
    int32_t dirty_first = 0;
    int32_t dirty_last = -1;

    bool pending() const { return dirty_last >= dirty_first; }

    // Blends the pending coverage into `target` in one colour, then clears it.
    void flush(raster::Bitmap* target, uint32_t color, int mode, float alpha);
    // Clears the touched cells and empties the batch without drawing.
    void reset();
};

}  // namespace jsfx
