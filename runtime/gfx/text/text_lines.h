// The line engines of the text built-ins: a cached font, or the built-in 8 x 8 font when there is none.
#pragma once

#include <cstdint>

#include "runtime/gfx/raster/bitmap.h"
#include "runtime/gfx/text/cached_font.h"

namespace jsfx {

struct TextSize {
    double width = 0.0;
    double height = 0.0;
};

// Measures (when `size_out` is given: nothing is drawn) or draws `length` bytes of text, line by line at
// each '\n', from the box's top left with the text flags (alignment 1, 2, 4, 8; 256 no clipping).
// `y_out` receives the top of the last line. Answers the x after the last line (target pixels).
double draw_text_lines(const raster::Surface& target, TextRect box, CachedFont* font, const char* text, int length,
                       raster::Pixel color, float alpha, int mode, unsigned flags, double* y_out, TextSize* size_out);

}  // namespace jsfx
