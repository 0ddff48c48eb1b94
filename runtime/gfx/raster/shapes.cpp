// Circles, arcs, filled polygons and rounded rectangles.
#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/gfx/raster/blend_ops.h"
#include "runtime/gfx/raster/raster.h"

namespace jsfx::raster {

namespace {

constexpr double two_pi = 6.283185307179586;
// Shapes larger than this are clipped to the surface before any per-row work.
constexpr double shape_limit = 1e7;

// The type of op alone selects the blend, so a row loop inside ops::with_mode blends pixel after
// pixel without looking at the mode number again. Positions outside the surface and zero weights
// are dropped before the pixel's address is formed.
inline void plot(const Surface& s, int x, int y, auto op, Pixel c, uint32_t w) {
    if (x < 0 || y < 0 || x >= s.width || y >= s.height || w == 0) return;
    Pixel& p = s.row(y)[x];
    p = decltype(op)::apply(p, c, w);
}

// Fills columns [x0, x1] of row y, clipped.
inline void span(const Surface& s, int y, int64_t x0, int64_t x1, SolidSpan fill, Pixel c, uint32_t w) {
    if (y < 0 || y >= s.height) return;
    // The ends are cut to the surface while still 64-bit, so the narrowing to int below only sees
    // a count that fits. On a surface 100 wide, the run [-5, 3] becomes [0, 3] and fills 4 pixels;
    // a run with x1 below x0 fills nothing.
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, s.width - 1);
    if (x1 >= x0) fill(s.row(y) + x0, static_cast<int>(x1 - x0 + 1), c, w);
}

// Shapes at or past shape_limit are refused outright, as are NaN, infinity and a negative radius.
// The casts from double to int further down rely on this bound, since converting an out-of-range
// double is undefined.
bool usable(float cx, float cy, float r) {
    return std::isfinite(cx) && std::isfinite(cy) && std::isfinite(r) && r >= 0.0f && std::fabs(cx) < shape_limit &&
           std::fabs(cy) < shape_limit && r < shape_limit;
}

// The rows [first, last] of a band from y0 to y1, clipped to the surface; false when empty.
bool rows_of(const Surface& s, double y0, double y1, int& first, int& last) {
    // Rows are the whole numbers inside the band: 2.3 to 5.8 gives 3 to 5. Clamping happens in
    // double before the cast, and a band wholly above or below the surface ends with last below
    // first.
    first = static_cast<int>(std::max(0.0, std::ceil(y0)));
    last = static_cast<int>(std::min(static_cast<double>(s.height - 1), std::floor(y1)));
    return last >= first;
}

// The angle of (dx, dy) from straight up, clockwise on screen, in [0, 2 pi).
inline double angle_of(double dx, double dy) {
    // Swapping the arguments and negating dy puts zero at the top: up gives 0, right a quarter
    // turn, down a half. Left comes out of atan2 as minus a quarter turn and is lifted to three
    // quarters.
    double a = std::atan2(dx, -dy);
    return a < 0.0 ? a + two_pi : a;
}

// Whether angle a (in [0, 2 pi)) lies in the arc from a1 through `sweep` radians clockwise.
inline bool in_sweep(double a, double a1, double sweep) {
    if (sweep >= two_pi) return true;
    // Measuring from the arc's start makes arcs that pass through straight up work without a
    // special case. With a1 = 6.0, sweep = 1.0 and a = 0.1, t is -5.9, wraps to about 0.383 and is
    // inside.
    double t = std::fmod(a - a1, two_pi);
    if (t < 0.0) t += two_pi;
    return t <= sweep;
}

// Every pixel near the ring of radius r whose angle lies in the arc: crisp pixels within half a pixel of
// the ring, or anti-aliased pixels weighted by 1 - their distance from it.
void ring(const Surface& s, double cx, double cy, double r, double a1, double sweep, Pixel color, uint32_t w,
          int mode, bool aa) {
    const double reach = aa ? 1.0 : 0.5;
    const double outer = r + reach, inner = std::max(0.0, r - reach);
    int first, last;
    if (!rows_of(s, cy - outer, cy + outer, first, last)) return;
    ops::with_mode(mode, [&](auto op) {
        for (int y = first; y <= last; ++y) {
            const double dy = y - cy;
            const double ho = std::sqrt(std::max(0.0, outer * outer - dy * dy));
            const double hi2 = inner * inner - dy * dy;
            // A value of -1 marks a row that misses the inner circle, so nothing in it is skipped.
            const double hi = hi2 > 0.0 ? std::sqrt(hi2) : -1.0;
            // The ring crosses the row in one or two runs: left of the inner circle and right of it.
            const int xa0 = static_cast<int>(std::max(0.0, std::ceil(cx - ho)));
            const int xa1 = static_cast<int>(std::min(static_cast<double>(s.width - 1), std::floor(cx + ho)));
            for (int x = xa0; x <= xa1; ++x) {
                const double dx = x - cx;
                if (hi >= 0.0 && std::fabs(dx) < hi) {
                    // Jumps over the hollow middle. The loop's own increment then lands on the
                    // first column at or right of cx + hi: with cx = 10 and hi = 4, x becomes 13
                    // and continues at 14. The max keeps x from ever stepping back, which would
                    // loop forever.
                    x = static_cast<int>(std::max<double>(x, std::ceil(cx + hi) - 1.0));
                    continue;
                }
                const double off = std::fabs(std::sqrt(dx * dx + dy * dy) - r);
                uint32_t pw;
                if (aa) {
                    if (off >= 1.0) continue;
                    pw = scale_weight(w, static_cast<uint32_t>((1.0 - off) * 255.0));
                } else {
                    // A pixel exactly half a pixel off counts only on the inner side, which keeps
                    // the ring from doubling in thickness. With r = 2.5 and a whole-number centre,
                    // the pixel at distance 2 is drawn and the one at distance 3 is not.
                    if (!(off < 0.5 || (off == 0.5 && dx * dx + dy * dy < r * r))) continue;
                    pw = w;
                }
                if (sweep < two_pi && !in_sweep(angle_of(dx, dy), a1, sweep)) continue;
                plot(s, x, y, op, color, pw);
            }
        }
    });
}

}  // namespace

void circle(const Surface& s, float cx, float cy, float r, Pixel color, float alpha, int mode, bool aa) {
    if (s.empty() || !usable(cx, cy, r)) return;
    const uint32_t w = weight_of(alpha);
    if (w == 0) return;
    ring(s, cx, cy, r, 0.0, two_pi, color, w, mode_of(mode), aa);
}

void arc(const Surface& s, float cx, float cy, float r, float a1, float a2, Pixel color, float alpha, int mode,
         bool aa) {
    if (s.empty() || !usable(cx, cy, r) || !std::isfinite(a1) || !std::isfinite(a2)) return;
    const uint32_t w = weight_of(alpha);
    if (w == 0) return;
    // The two angles may come in either order; the arc runs clockwise from the smaller to the
    // larger. Only the start is wrapped into [0, 2 pi), while the sweep keeps its full length, so
    // a difference of a whole turn or more draws the complete ring. From -pi/2 to pi/2 gives start
    // 3 pi/2 and sweep pi, the upper half.
    double lo = a1, hi = a2;
    if (hi < lo) std::swap(lo, hi);
    double start = std::fmod(lo, two_pi);
    if (start < 0.0) start += two_pi;
    ring(s, cx, cy, r, start, hi - lo, color, w, mode_of(mode), aa);
}

void fill_circle(const Surface& s, float cx, float cy, float r, Pixel color, float alpha, int mode, bool aa) {
    if (s.empty() || !usable(cx, cy, r)) return;
    const uint32_t w = weight_of(alpha);
    if (w == 0) return;
    const SolidSpan fill = solid_span(mode_of(mode));
    const double reach = aa ? r + 0.5 : r;
    int first, last;
    if (!rows_of(s, cy - reach, cy + reach, first, last)) return;
    if (!aa) {
        for (int y = first; y <= last; ++y) {
            // Half the chord of the circle at this row. With r = 2, centre (5, 5) and y = 6, h is
            // about 1.73 and columns 4 to 6 are filled.
            const double dy = y - cy, h = std::sqrt(std::max(0.0, double{r} * r - dy * dy));
            span(s, y, static_cast<int64_t>(std::ceil(cx - h)), static_cast<int64_t>(std::floor(cx + h)), fill, color, w);
        }
        return;
    }
    // Each row is split in two: the run inside radius r - 0.5 goes through the fast span fill, and
    // only the pixels of the rim get a coverage of their own.
    ops::with_mode(mode_of(mode), [&](auto op) {
        const double inner = std::max(0.0, r - 0.5);
        for (int y = first; y <= last; ++y) {
            const double dy = y - cy;
            const double ho = std::sqrt(std::max(0.0, reach * reach - dy * dy));
            const double hi2 = inner * inner - dy * dy;
            int64_t full0 = 1, full1 = 0;  // the fully covered run (empty unless the row crosses the inner disc)
            if (hi2 > 0.0) {
                const double hi = std::sqrt(hi2);
                full0 = static_cast<int64_t>(std::ceil(cx - hi));
                full1 = static_cast<int64_t>(std::floor(cx + hi));
                span(s, y, full0, full1, fill, color, w);
            }
            const int64_t x0 = std::max<int64_t>(0, static_cast<int64_t>(std::ceil(cx - ho)));
            const int64_t x1 = std::min<int64_t>(s.width - 1, static_cast<int64_t>(std::floor(cx + ho)));
            for (int64_t x = x0; x <= x1; ++x) {
                // The run was already filled by span above; blending it again here would darken or
                // brighten translucent shapes. The starting values 1 and 0 make this test false
                // for every x when the row has no such run.
                if (x >= full0 && x <= full1) {
                    x = full1;
                    continue;
                }
                const double dx = static_cast<double>(x) - cx;
                // Coverage falls from 1 to 0 over the one pixel around the edge: with r = 5, a
                // pixel at distance 5.25 has coverage 0.25, which becomes 63 of 255.
                const double cover = std::clamp(r + 0.5 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
                plot(s, static_cast<int>(x), y, op, color, scale_weight(w, static_cast<uint32_t>(cover * 255.0)));
            }
        }
    });
}

// For each row, finds the leftmost and rightmost point where an edge meets it and fills everything
// between. This is exact only for convex outlines, as a notch would be filled over. Winding does
// not matter, and the last point connects back to the first.
void fill_convex_polygon(const Surface& s, const int* xs, const int* ys, int n, Pixel color, float alpha, int mode) {
    if (s.empty() || n < 3 || !xs || !ys) return;
    const uint32_t w = weight_of(alpha);
    if (w == 0) return;
    const int ymin = *std::min_element(ys, ys + n), ymax = *std::max_element(ys, ys + n);
    const int first = std::max(ymin, 0), last = std::min(ymax, s.height - 1);
    const SolidSpan fill = solid_span(mode_of(mode));
    for (int y = first; y <= last; ++y) {
        double left = 1e300, right = -1e300;
        for (int i = 0; i < n; ++i) {
            const int j = i + 1 == n ? 0 : i + 1;
            const int64_t ya = ys[i], yb = ys[j];
            if (y < std::min(ya, yb) || y > std::max(ya, yb)) continue;
            // A horizontal edge has no single crossing and would divide by zero below, so both of
            // its ends count.
            if (ya == yb) {
                left = std::min({left, double(xs[i]), double(xs[j])});
                right = std::max({right, double(xs[i]), double(xs[j])});
                continue;
            }
            // Linear interpolation along the edge: from (0, 0) to (10, 4), row 1 is crossed at x =
            // 2.5.
            const double x = xs[i] + static_cast<double>(y - ya) * (xs[j] - xs[i]) / static_cast<double>(yb - ya);
            left = std::min(left, x);
            right = std::max(right, x);
        }
        if (right < left) continue;
        // The small allowance keeps a column whose crossing came out a rounding error to the wrong
        // side, such as 3.0000000001 on the left for an exact 3.
        span(s, y, static_cast<int64_t>(std::ceil(left - 1e-9)), static_cast<int64_t>(std::floor(right + 1e-9)), fill,
             color, w);
    }
}

void fill_triangle(const Surface& s, int x1, int y1, int x2, int y2, int x3, int y3, Pixel color, float alpha,
                   int mode) {
    const int xs[3] = {x1, x2, x3}, ys[3] = {y1, y2, y3};
    fill_convex_polygon(s, xs, ys, 3, color, alpha, mode);
}

// Draws an outline, not a filled shape: two horizontal runs, two single-pixel columns and four
// quarter rings. Column x1 and row y1 are part of it.
void round_rect(const Surface& s, float x, float y, float w, float h, int radius, Pixel color, float alpha, int mode,
                bool aa) {
    // Writing the size tests as !(w >= 0) also turns away NaN, which a plain w < 0 would let
    // through.
    if (s.empty() || !std::isfinite(x) || !std::isfinite(y) || !(w >= 0.0f) || !(h >= 0.0f)) return;
    if (std::fabs(x) >= shape_limit || std::fabs(y) >= shape_limit || w >= shape_limit || h >= shape_limit) return;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const int x1 = static_cast<int>(std::floor(x + w)), y1 = static_cast<int>(std::floor(y + h));
    // The radius is held to half the shorter side, so opposite corners cannot cross: a 20 by 8 box
    // with radius 10 gets radius 4.
    const int r = std::clamp(radius, 0, std::min(x1 - x0, y1 - y0) / 2);
    if (r == 0) {
        draw_rect(s, x0, y0, x1 - x0, y1 - y0, color, alpha, mode);
        return;
    }
    const uint32_t weight = weight_of(alpha);
    if (weight == 0) return;
    const SolidSpan fill = solid_span(mode_of(mode));
    // The straight runs stop one pixel short of the arcs' end columns and rows, so no pixel is
    // blended by both a run and an arc. On short sides the run is empty and span draws nothing.
    span(s, y0, x0 + r + 1, x1 - r - 1, fill, color, weight);
    span(s, y1, x0 + r + 1, x1 - r - 1, fill, color, weight);
    for (int yy = y0 + r + 1; yy <= y1 - r - 1; ++yy) {
        span(s, yy, x0, x0, fill, color, weight);
        span(s, yy, x1, x1, fill, color, weight);
    }
    const double quarter = two_pi / 4;
    const int m = mode_of(mode);
    // Corners go clockwise from the top right, each starting a quarter turn after the one before,
    // in the angles of angle_of.
    ring(s, x1 - r, y0 + r, r, 0.0, quarter, color, weight, m, aa);
    ring(s, x1 - r, y1 - r, r, quarter, quarter, color, weight, m, aa);
    ring(s, x0 + r, y1 - r, r, 2 * quarter, quarter, color, weight, m, aa);
    ring(s, x0 + r, y0 + r, r, 3 * quarter, quarter, color, weight, m, aa);
}

}  // namespace jsfx::raster
