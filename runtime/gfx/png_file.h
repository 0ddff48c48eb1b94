// Bitmaps as PNG files: for the screenshot tool and the golden-image tests.
#pragma once

#include <string>

#include "runtime/gfx/raster/bitmap.h"

namespace jsfx {

// Writes the bitmap as an 8-bit RGBA PNG with the pixels' alpha bytes, or as an RGB PNG (every pixel opaque)
// when `opaque`, by temporary file and rename. False when encoding or writing failed.
bool write_png_file(const raster::Bitmap& bitmap, const std::string& path, bool opaque);

// Reads a PNG file into the bitmap (resized to the image). False when it cannot be read or decoded.
bool read_png_file(const std::string& path, raster::Bitmap& bitmap);

}  // namespace jsfx
