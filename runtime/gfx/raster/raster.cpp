/*
 * Fills, outlines, gradients and coverage masks are cut to the surface once, then blended row by
 * row through a span function picked before the loop. The rectangle operations share one clipping
 * helper, which yields half-open bounds, so their inner loops need no bounds checks. Outlines are
 * composed of filled strips, while single pixels do their own bounds test. Gradients and masks
 * keep measuring from the unclipped corner, so cutting off a part does not shift what remains.
 */
#include "runtime/gfx/raster/raster.h"

#include <algorithm>

#include "runtime/gfx/raster/blend.h"

namespace jsfx::raster {

namespace {

// The columns [x0, x1) and rows [y0, y1) of a rectangle inside the surface; false when empty.
bool clip_box(const Surface& s, int64_t x, int64_t y, int64_t w, int64_t h, int& x0, int& y0, int& x1, int& y1) {
    if (s.empty() || w <= 0 || h <= 0) return false;
    x0 = static_cast<int>(std::clamp<int64_t>(x, 0, s.width));
    y0 = static_cast<int>(std::clamp<int64_t>(y, 0, s.height));
    // The sum is formed in 64 bits, so x + w cannot overflow. With width 5, x = -3 and w = 10 give
    // columns 0 to 5, while x = 8 and w = 3 clamp both bounds to 5, which is empty.
    x1 = static_cast<int>(std::clamp<int64_t>(x + w, 0, s.width));
    y1 = static_cast<int>(std::clamp<int64_t>(y + h, 0, s.height));
    return x1 > x0 && y1 > y0;
}

inline uint32_t unit_byte(float v) {
    // Written as a negated comparison so that NaN also yields 0; converting NaN to an integer
    // would be undefined.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    // Truncates, so 0.5 becomes 127.
    return static_cast<uint32_t>(v * 255.0f);
}

}  // namespace

void clear(const Surface& s, Pixel value) {
    if (s.empty()) return;
    const SolidSpan store = solid_span(mode_copy);
    // Weight 256 is full weight, so the copy replaces the old pixel entirely.
    for (int y = 0; y < s.height; ++y) store(s.row(y), s.width, value, 256u);
}

void fill_rect(const Surface& s, int x, int y, int w, int h, Pixel color, float alpha, int mode) {
    int x0, y0, x1, y1;
    if (!clip_box(s, x, y, w, h, x0, y0, x1, y1)) return;
    const uint32_t weight = weight_of(alpha);
    const SolidSpan span = solid_span(mode);
    for (int yy = y0; yy < y1; ++yy) span(s.row(yy) + x0, x1 - x0, color, weight);
}

// Splits the outline into strips that do not overlap, since a pixel blended twice would show too
// strongly at partial alpha. For y = 10 and h = 4 the full-width strips are rows 10 and 14, and
// the sides cover rows 11 to 13.
void draw_rect(const Surface& s, int x, int y, int w, int h, Pixel color, float alpha, int mode) {
    if (w < 0 || h < 0) return;
    const int64_t right = int64_t{x} + w, bottom = int64_t{y} + h;
    fill_rect(s, x, y, w + 1, 1, color, alpha, mode);
    // The bottom row would be the top row again.
    if (h == 0) return;
    // Clamping keeps the cast in range and still draws nothing there: INT32_MAX is beyond the last
    // row of any surface.
    fill_rect(s, x, static_cast<int>(std::min<int64_t>(bottom, INT32_MAX)), w + 1, 1, color, alpha, mode);
    if (h < 2) return;
    fill_rect(s, x, y + 1, 1, h - 1, color, alpha, mode);
    if (w > 0) fill_rect(s, static_cast<int>(std::min<int64_t>(right, INT32_MAX)), y + 1, 1, h - 1, color, alpha, mode);
}

Pixel get_pixel(const Surface& s, int x, int y) {
    if (s.empty() || x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
    return s.row(y)[x];
}

void put_pixel(const Surface& s, int x, int y, Pixel color, float alpha, int mode) {
    if (s.empty() || x < 0 || y < 0 || x >= s.width || y >= s.height) return;
    Pixel& p = s.row(y)[x];
    p = blend_pixel(p, color, weight_of(alpha), mode);
}

void grad_rect(const Surface& s, int x, int y, int w, int h, const Gradient& gr, int mode) {
    int x0, y0, x1, y1;
    if (!clip_box(s, x, y, w, h, x0, y0, x1, y1)) return;
    // Each row is built as pixels whose alpha byte is also their weight, then blended as a source span.
    const SourceSpan blend = source_span(mode_of(mode), true);
    constexpr int chunk = 256;
    Pixel buffer[chunk];
    for (int yy = y0; yy < y1; ++yy) {
        // Measured from y, not y0, so rows cut off at the top still advance the gradient.
        const float fy = static_cast<float>(yy - y);
        for (int xx = x0; xx < x1; xx += chunk) {
            const int n = std::min(chunk, x1 - xx);
            const float fx = static_cast<float>(xx - x);
            // Recomputed for each chunk, so rounding errors from the repeated additions build up
            // over at most 256 pixels.
            float r = gr.r + gr.drdy * fy + gr.drdx * fx, g = gr.g + gr.dgdy * fy + gr.dgdx * fx;
            float b = gr.b + gr.dbdy * fy + gr.dbdx * fx, a = gr.a + gr.dady * fy + gr.dadx * fx;
            for (int i = 0; i < n; ++i) {
                buffer[i] = (unit_byte(a) << 24) | (unit_byte(r) << 16) | (unit_byte(g) << 8) | unit_byte(b);
                // The running values are not clamped, only their bytes are: a channel starting at
                // -0.5 and growing by 0.01 stays 0 for about 50 columns, then rises.
                r += gr.drdx, g += gr.dgdx, b += gr.dbdx, a += gr.dadx;
            }
            blend(s.row(yy) + xx, buffer, n, 256);
        }
    }
}

void blend_mask(const Surface& s, int x, int y, const uint8_t* mask, int w, int h, int span, Pixel color,
                float alpha, int mode) {
    int x0, y0, x1, y1;
    if (!mask || !clip_box(s, x, y, w, h, x0, y0, x1, y1)) return;
    const uint32_t weight = weight_of(alpha);
    const CoverSpan blend = cover_span(mode);
    for (int yy = y0; yy < y1; ++yy)
        blend(s.row(yy) + x0, mask + static_cast<std::ptrdiff_t>(yy - y) * span + (x0 - x), x1 - x0, color, weight);
}

}  // namespace jsfx::raster
