#include "runtime/gfx/hq_rasterizer.h"

#include <algorithm>

namespace jsfx {

void HqRasterizer::reset() {
    for (int32_t r = std::max(dirty_first, 0); r <= dirty_last && r < height; ++r) {
        const std::size_t row = static_cast<std::size_t>(r);
        if (row_max[row] < 0) continue;
        const auto first = coverage.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(stride));
        std::fill(first + row_min[row], first + row_max[row] + 1, 0.0f);
        row_max[row] = -1;
    }
    dirty_first = 0;
    dirty_last = -1;
}

// Shapes reach the accumulator only through the anti-aliased shape builders, which come with the coverage
// blending; until then a pending batch cannot arise and flushing only clears.
void HqRasterizer::flush(raster::Bitmap*, uint32_t, int, float) { reset(); }

}  // namespace jsfx
