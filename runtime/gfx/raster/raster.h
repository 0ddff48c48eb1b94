// The raster operations of the drawing built-ins: fills, lines, shapes, blits and text glyphs on Surfaces.
//
// Invariants:
// - Every operation clips to its surface; coordinates outside it are never written or read.
// - Colour words and pixels are 32-bit: blue low byte, then green, red, alpha; not premultiplied.
// - The blend mode is chosen once per call and the inner loops run per span (see blend.h).
#pragma once

#include "runtime/gfx/raster/bitmap.h"

namespace jsfx::raster {

// Every pixel of `s` becomes `value`.
void clear(const Surface& s, Pixel value);

}  // namespace jsfx::raster
