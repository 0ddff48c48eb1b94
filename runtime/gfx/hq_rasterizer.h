// jsfx::HqRasterizer: the coverage accumulator behind the anti-aliased shapes.
//
// Each polygon edge adds, row by row, its signed height spread over the 32-bit float cells it crosses;
// a running sum along a row then gives every pixel's covered fraction, which `flush` blends into the
// target in one colour.
//
// Invariants:
// - A batch is pending exactly when dirty_last >= dirty_first; the empty state is 0 / -1.
// - Every cell outside a dirty row's touched range [row_min, row_max], and every cell of a clean row,
//   is 0: flushing and resizing clear exactly those ranges, so the buffer never needs a full clear.
// - `coverage` holds at least height x stride cells (stride = width + 3, room for the cells at columns
//   width and width + 1); it grows for larger targets and never shrinks.
// - No edge with a non-finite coordinate reaches the cells, and no row or column bound reaches an
//   integer conversion outside 0..height or 0..width.
// - Nothing here throws: a buffer that cannot grow refuses the shape.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/gfx/hq_polygons.h"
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

    // Sizes the buffer for a w x h target (clearing a pending batch gathered for another size) and
    // adds every edge of every polygon of `shape` with one winding for the whole shape, so holes keep
    // their opposite sign and every shape accumulates with the same sign whatever its orientation.
    // Answers false when the buffer could not grow (nothing is added, the buffer is left empty).
    bool add_polygons(const HqPolygons& shape, int32_t w, int32_t h);

    // Splits one edge at x = 0 and x = width; the parts outside become vertical edges on those lines,
    // so they still move the running sum of the rows they cross.
    void add_edge_clipped(double x0, double y0, double x1, double y1, float winding);

    // Accumulates one edge (x inside 0..width) into the cells of the rows it crosses.
    void add_edge(double x0, double y0, double x1, double y1, float winding);

    // Blends the pending coverage into `target` in colour word `color` with blend mode `mode` and blend
    // alpha `alpha` (above 1 counts as 1), then clears it. A null target, a target whose size is not the
    // one the coverage was gathered for, and an alpha that is not above 0 (NaN included) discard the
    // batch without drawing.
    void flush(raster::Bitmap* target, uint32_t color, int mode, float alpha);

    // Clears the touched cells and empties the batch without drawing.
    void reset();

private:
    float* row_cells(int32_t r) {
        return coverage.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(stride);
    }
    bool resize_for(int32_t w, int32_t h);
    void touch(int32_t r, int32_t first, int32_t last);
};

}  // namespace jsfx
