// Lines: clipping and drawing, crisp (Bresenham) and anti-aliased (weighted pixel pairs).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "runtime/gfx/raster/blend_ops.h"
#include "runtime/gfx/raster/raster.h"

namespace jsfx::raster {

namespace {

// Each value is its own bit, so an end beyond a corner carries two of them: left of and above the
// surface gives 1 | 4 = 5.
enum : int { inside = 0, left = 1, right = 2, above = 4, below = 8 };

int outcode(int64_t x, int64_t y, int64_t xmax, int64_t ymax) {
    int code = inside;
    if (x < 0) code |= left;
    else if (x > xmax) code |= right;
    if (y < 0) code |= above;
    else if (y > ymax) code |= below;
    return code;
}

// The bounds test is needed even after clipping, because the anti-aliased loop also plots the
// neighbour at bi + 1, which lies one past the surface when the line runs along its last row or
// column.
inline void plot(const Surface& s, int x, int y, auto op, Pixel c, uint32_t w) {
    if (x < 0 || y < 0 || x >= s.width || y >= s.height || w == 0) return;
    Pixel& p = s.row(y)[x];
    p = decltype(op)::apply(p, c, w);
}

}  // namespace

// Repeatedly moves an outside end onto a border it violates, until both ends are inside or both
// lie beyond the same border. The arguments are written only on success. With width = height = 11,
// the line (0, 0)-(20, 10) has its second end right of xmax = 10, so y = 0 + 10 * 10 / 20 = 5 and
// that end becomes (10, 5).
bool clip_line(int& x1, int& y1, int& x2, int& y2, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    const int64_t xmax = width - 1, ymax = height - 1;
    // Widened to 64 bits because the difference of two int coordinates can overflow an int.
    int64_t ax = x1, ay = y1, bx = x2, by = y2;
    int ca = outcode(ax, ay, xmax, ymax), cb = outcode(bx, by, xmax, ymax);
    for (int guard = 0; guard < 8; ++guard) {
        if (!(ca | cb)) {
            x1 = static_cast<int>(ax), y1 = static_cast<int>(ay), x2 = static_cast<int>(bx), y2 = static_cast<int>(by);
            return true;
        }
        // A shared bit means the whole line lies on the outer side of one border. Past this test
        // the other end lacks the chosen bit, so the divisor dy or dx below cannot be zero.
        if (ca & cb) return false;
        const int out = ca ? ca : cb;
        const double dx = static_cast<double>(bx - ax), dy = static_cast<double>(by - ay);
        int64_t x, y;
        if (out & below) {
            y = ymax, x = ax + std::llround(dx * static_cast<double>(ymax - ay) / dy);
        } else if (out & above) {
            y = 0, x = ax + std::llround(dx * static_cast<double>(0 - ay) / dy);
        } else if (out & right) {
            x = xmax, y = ay + std::llround(dy * static_cast<double>(xmax - ax) / dx);
        } else {
            x = 0, y = ay + std::llround(dy * static_cast<double>(0 - ax) / dx);
        }
        if (out == ca) {
            ax = x, ay = y, ca = outcode(ax, ay, xmax, ymax);
        } else {
            bx = x, by = y, cb = outcode(bx, by, xmax, ymax);
        }
    }
    return false;
}

void line(const Surface& s, int x1, int y1, int x2, int y2, Pixel color, float alpha, int mode, bool aa) {
    if (s.empty()) return;
    if (!clip_line(x1, y1, x2, y2, s.width, s.height)) return;
    const uint32_t w = weight_of(alpha);
    if (w == 0) return;
    if (y1 == y2) {
        // Takes alpha rather than w, since fill_rect derives the weight itself. Ends x = 7 and x =
        // 3 give 5 columns starting at 3.
        fill_rect(s, std::min(x1, x2), y1, std::abs(x2 - x1) + 1, 1, color, alpha, mode);
        return;
    }
    if (x1 == x2) {
        fill_rect(s, x1, std::min(y1, y2), 1, std::abs(y2 - y1) + 1, color, alpha, mode);
        return;
    }
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    ops::with_mode(mode_of(mode), [&](auto op) {
        if (!aa || dx == dy) {
            // Bresenham: every pixel of the line once, both ends included.
            const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
            int err = dx - dy, x = x1, y = y1;
            for (;;) {
                plot(s, x, y, op, color, w);
                if (x == x2 && y == y2) break;
                // Taken once so that both tests see the same error; a diagonal step passes both.
                // For dx = 5, dy = 2 the pixels are (0,0), (1,0), (2,1), (3,1), (4,2), (5,2).
                const int e2 = 2 * err;
                if (e2 > -dy) err -= dy, x += sx;
                if (e2 < dx) err += dx, y += sy;
            }
            return;
        }
        // Anti-aliased: step along the major axis; the ideal line's offset splits the weight between the
        // two pixels beside it (fixed point, 8 fractional bits).
        const bool steep = dy > dx;
        const int a0 = steep ? y1 : x1, a1 = steep ? y2 : x2, b0 = steep ? x1 : y1, b1 = steep ? x2 : y2;
        const int step = a0 < a1 ? 1 : -1, n = std::abs(a1 - a0);
        // n is not zero here, as lines with equal ends on either axis have already returned. The
        // division truncates: a rise of 1 over 3 steps gives 21845, so the last step reaches
        // 65535, which is pixel 0 with frac 255, and the weight still falls on pixel 1.
        const int64_t slope = (int64_t{b1 - b0} * 65536) / n;  // minor-axis change per step, 16.16
        int64_t b = int64_t{b0} * 65536;
        for (int i = 0, a = a0; i <= n; ++i, a += step, b += slope) {
            const int bi = static_cast<int>(b >> 16);
            const uint32_t frac = static_cast<uint32_t>((b >> 8) & 0xFF);
            const uint32_t w0 = scale_weight(w, 255 - frac), w1 = scale_weight(w, frac);
            if (steep) {
                plot(s, bi, a, op, color, w0);
                plot(s, bi + 1, a, op, color, w1);
            } else {
                plot(s, a, bi, op, color, w0);
                plot(s, a, bi + 1, op, color, w1);
            }
        }
    });
}

}  // namespace jsfx::raster
