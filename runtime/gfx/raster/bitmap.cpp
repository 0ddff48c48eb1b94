/*
 * Clips views to their surface, and resizes bitmaps while reusing storage that is already large
 * enough.
 */
#include "runtime/gfx/raster/bitmap.h"

#include <algorithm>
#include <new>

namespace jsfx::raster {

Surface sub_surface(const Surface& s, int x, int y, int w, int h) {
    // The sums are 64-bit because x + w can exceed the int range.
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t{x} + w, s.width), y1 = std::min<int64_t>(int64_t{y} + h, s.height);
    if (s.empty() || x1 <= x0 || y1 <= y0) return Surface{};
    return Surface{s.bits + y0 * s.span + x0, static_cast<int>(x1 - x0), static_cast<int>(y1 - y0), s.span};
}

Bitmap::Bitmap(int w, int h) { resize(w, h); }

bool Bitmap::resize(int w, int h) {
    if (w < 1 || h < 1) w = h = 0;
    // An unchanged size keeps the pixels and the generation.
    if (w == width_ && h == height_) return false;
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    if (count > capacity_) {
        Pixel* fresh = new (std::nothrow) Pixel[count]();
        if (!fresh) return false;
        pixels_.reset(fresh);
        capacity_ = count;
    }
    width_ = w;
    height_ = h;
    renew_generation();
    // Reused storage still holds old pixels: going from 4 x 4 to 2 x 2 clears the first four.
    std::fill_n(pixels_.get(), count, Pixel{0});
    return true;
}

}  // namespace jsfx::raster
