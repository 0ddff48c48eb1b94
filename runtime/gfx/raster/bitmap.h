// Memory bitmaps of 32-bit pixels and views into them: the storage every drawing operation works on.
//
// Invariants:
// - A pixel is one 32-bit word: blue in bits 0-7, green 8-15, red 16-23, alpha 24-31, not premultiplied.
// - Rows run top to bottom, `row_span()` pixels apart (row_span == width: rows of 4-byte pixels are
//   always 4-byte aligned); a bitmap is never stored flipped.
// - A 0 x 0 bitmap has no pixels (`bits()` may be null); every operation accepts it and does nothing.
// - Shrinking keeps the allocation, so a scratch bitmap that is resized every frame does not allocate.
// - No operation throws: a resize whose allocation fails keeps the old pixels and reports no change.
// - Every way to change a bitmap (`surface()`, the non-const `bits()`, a resize that answers true) gives
//   it a fresh `generation()`, never used by any other bitmap: two looks at the same bitmap with the same
//   generation saw the same pixels. Readers take `read_surface()`, which keeps the generation.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace jsfx::raster {

using Pixel = uint32_t;

// A rectangle of pixels some bitmap owns: what every drawing operation takes. Cheap to copy.
struct Surface {
    Pixel* bits = nullptr;
    int width = 0;
    int height = 0;
    int span = 0;  // pixels from one row to the next

    bool empty() const { return width <= 0 || height <= 0 || bits == nullptr; }
    Pixel* row(int y) const { return bits + static_cast<std::ptrdiff_t>(y) * span; }
};

// The part of `s` inside x, y, w, h (clipped to `s`; empty when they do not meet).
Surface sub_surface(const Surface& s, int x, int y, int w, int h);

class Bitmap {
public:
    Bitmap() = default;
    // A w x h bitmap of zero pixels; when the allocation fails (or a side is below 1) it is 0 x 0.
    Bitmap(int w, int h);
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    Pixel* bits() {
        renew_generation();
        return pixels_.get();
    }
    const Pixel* bits() const { return pixels_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    int row_span() const { return width_; }
    bool is_flipped() const { return false; }
    // The pixels for drawing into.
    Surface surface() {
        renew_generation();
        return Surface{pixels_.get(), width_, height_, width_};
    }
    // The pixels for reading only (the Surface type does not say so; its users must not write).
    Surface read_surface() const { return Surface{pixels_.get(), width_, height_, width_}; }
    uint64_t generation() const { return generation_; }

    // Gives the bitmap the size w x h (a side below 1 makes it 0 x 0). Answers true when the size changed;
    // then every pixel is 0. When the allocation fails nothing changes (answer false).
    bool resize(int w, int h);

private:
    void renew_generation() { generation_ = generations_made.fetch_add(1, std::memory_order_relaxed) + 1; }

    // Shared by all bitmaps, so that a generation names one state of one bitmap.
    static inline std::atomic<uint64_t> generations_made{0};

    std::unique_ptr<Pixel[]> pixels_;
    int width_ = 0;
    int height_ = 0;
    std::size_t capacity_ = 0;
    uint64_t generation_ = 0;
};

}  // namespace jsfx::raster
