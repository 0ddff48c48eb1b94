#include "runtime/gfx/raster/raster.h"

#include <algorithm>

namespace jsfx::raster {

void clear(const Surface& s, Pixel value) {
    if (s.empty()) return;
    for (int y = 0; y < s.height; ++y) std::fill_n(s.row(y), s.width, value);
}

}  // namespace jsfx::raster
