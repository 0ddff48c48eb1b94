/*
 * Collects polygon edges as signed coverage changes in a grid of cells and later blends them into
 * a bitmap in one pass. Each edge adds its share to the cells of the rows it crosses, and a
 * running sum from left to right gives the coverage of each pixel. Shapes added before a flush
 * share the grid, so their overlaps are blended once. The touched columns of each row and the
 * range of dirty rows limit both the blending and the clearing, which relies on all other cells
 * being zero.
 */
#include "runtime/gfx/hq_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "runtime/gfx/raster/raster.h"

namespace jsfx {

namespace {

bool finite4(double a, double b, double c, double d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Lowers v to 0..limit (v is never NaN here).
double clamp_to(double v, double limit) {
    if (v < 0.0) v = 0.0;
    if (v > limit) v = limit;
    return v;
}

// Coverage of a running sum: |sum| lowered to 1; a NaN sum counts as full.
inline float coverage_of(float sum) {
    const float c = std::fabs(sum);
    // The comparison is false for NaN, which therefore ends up as 1.
    return c <= 1.0f ? c : 1.0f;
}

// The 0..256 blend weight of a coverage at blend alpha a1 (both in 0..1, so no range check is needed).
inline int weight_of(float coverage, float a1) { return static_cast<int>((coverage * a1) * 256.0f + 0.5f); }

// One channel (at bit `shift`) of the normal blend: c + (p - c) * (256 - v) / 256, truncated toward zero.
inline uint32_t normal_channel(uint32_t pixel, uint32_t color, int shift, int inverse) {
    const int c = static_cast<int>((color >> shift) & 0xFFu);
    const int p = static_cast<int>((pixel >> shift) & 0xFFu);
    // The difference is signed and is truncated toward the colour: colour 200 over pixel 100 with
    // weight 64 gives 200 - 100 * 192 / 256 = 125.
    return static_cast<uint32_t>((c + (p - c) * inverse / 256) & 0xFF) << shift;
}

inline uint32_t blend_normal(uint32_t pixel, uint32_t color, int v) {
    const int inverse = 256 - v;
    return normal_channel(pixel, color, 0, inverse) | normal_channel(pixel, color, 8, inverse) |
           normal_channel(pixel, color, 16, inverse) | normal_channel(pixel, color, 24, inverse);
}

// One channel of the additive blend: p + (c * v >> 8), at most 255.
inline uint32_t add_channel(uint32_t pixel, uint32_t color, int shift, uint32_t v) {
    const uint32_t c = (color >> shift) & 0xFFu;
    const uint32_t p = (pixel >> shift) & 0xFFu;
    // Colour 200 at weight 128 adds 100, so a pixel of 180 would reach 280 and is held at 255
    // instead of spilling into the next channel.
    return std::min<uint32_t>(p + ((c * v) >> 8), 255u) << shift;
}

inline uint32_t blend_add(uint32_t pixel, uint32_t color, int v) {
    const uint32_t w = static_cast<uint32_t>(v);
    return add_channel(pixel, color, 0, w) | add_channel(pixel, color, 8, w) | add_channel(pixel, color, 16, w) |
           add_channel(pixel, color, 24, w);
}

}  // namespace

bool HqRasterizer::resize_for(int32_t w, int32_t h) {
    // Clearing must come first, while the old stride still tells where the touched cells are.
    reset();
    // With the sizes at zero, a failure below makes the next shape go through this function again.
    width = height = stride = 0;
    if (w > INT32_MAX - 3) return false;
    const std::size_t cells = static_cast<std::size_t>(h) * static_cast<std::size_t>(w + 3);
    try {
        // The buffer only grows. A smaller target reuses its front with another stride, which
        // works because the cells are all zero at this point.
        if (coverage.size() < cells) coverage.resize(cells, 0.0f);
        if (row_min.size() < static_cast<std::size_t>(h)) {
            row_min.resize(static_cast<std::size_t>(h));
            row_max.resize(static_cast<std::size_t>(h));
        }
    } catch (const std::exception&) {  // bad_alloc, or length_error for sizes past any address space
        return false;  // every cell is still 0; the buffer stays unsized until a shape fits
    }
    std::fill_n(row_min.begin(), h, 0);
    std::fill_n(row_max.begin(), h, -1);
    width = w;
    height = h;
    // An edge on the right border writes to cells w and w + 1, so a row needs room beyond its w
    // visible columns.
    stride = w + 3;
    return true;
}

bool HqRasterizer::add_polygons(const HqPolygons& shape, int32_t w, int32_t h) {
    if (w < 1 || h < 1) return true;
    if ((w != width || h != height) && !resize_for(w, h)) return false;
    if (shape.polygons.empty()) return true;

    // The shoelace sum runs over all contours together, so the shape gets one sign and its holes
    // keep the opposite one. The sign makes shapes drawn in either direction contribute alike;
    // without it, two overlapping shapes of opposite direction would cancel out.
    double twice_area = 0.0;
    for (const HqPolygon& poly : shape.polygons) {
        const std::size_t n = poly.size();
        for (std::size_t i = 0; i < n; ++i) {
            const HqPoint& a = poly[i];
            const HqPoint& b = poly[i + 1 < n ? i + 1 : 0];
            twice_area += a.x * b.y - a.y * b.x;
        }
    }
    const float winding = twice_area * 0.5 < 0.0 ? -1.0f : 1.0f;

    for (const HqPolygon& poly : shape.polygons) {
        const std::size_t n = poly.size();
        for (std::size_t i = 0; i < n; ++i) {
            const HqPoint& a = poly[i];
            const HqPoint& b = poly[i + 1 < n ? i + 1 : 0];
            add_edge_clipped(a.x, a.y, b.x, b.y, winding);
        }
    }
    return true;
}

void HqRasterizer::add_edge_clipped(double x0, double y0, double x1, double y1, float winding) {
    if (!finite4(x0, y0, x1, y1)) return;  // NaN and infinities have no place in the cells
    const double W = width;
    if (x0 >= 0.0 && x0 <= W && x1 >= 0.0 && x1 <= W) {
        add_edge(x0, y0, x1, y1, winding);
        return;
    }
    // The edge is cut where it crosses x = 0 and x = W, and the outer pieces are pressed onto the
    // border as vertical edges. They cannot be dropped, because an edge on the left still decides
    // the coverage to its right. With W = 100, the edge (-50, 0) to (50, 10) is cut at t = 0.5
    // into (0, 0) to (0, 5) and (0, 5) to (50, 10).
    double t[4];
    int count = 0;
    t[count++] = 0.0;
    const double dx = x1 - x0;
    if (x0 != x1) {
        const double ta = (0.0 - x0) / dx;
        if (ta > 0.0 && ta < 1.0) t[count++] = ta;
        const double tb = (W - x0) / dx;
        if (tb > 0.0 && tb < 1.0) t[count++] = tb;
    }
    t[count++] = 1.0;
    // The two crossings come in either order, depending on the edge's direction.
    std::sort(t, t + count);
    const double dy = y1 - y0;
    for (int k = 0; k + 1 < count; ++k) {
        add_edge(clamp_to(x0 + dx * t[k], W), y0 + t[k] * dy, clamp_to(x0 + dx * t[k + 1], W), y0 + t[k + 1] * dy,
                 winding);
    }
}

void HqRasterizer::touch(int32_t r, int32_t first, int32_t last) {
    const std::size_t row = static_cast<std::size_t>(r);
    // A negative `row_max` marks an untouched row, whose `row_min` is stale and must be replaced,
    // not compared.
    if (row_max[row] < 0) {
        row_min[row] = first;
        row_max[row] = last;
    } else {
        row_min[row] = std::min(row_min[row], first);
        row_max[row] = std::max(row_max[row], last);
    }
    if (dirty_last < dirty_first) {
        dirty_first = dirty_last = r;
    } else {
        dirty_first = std::min(dirty_first, r);
        dirty_last = std::max(dirty_last, r);
    }
}

void HqRasterizer::add_edge(double x0, double y0, double x1, double y1, float winding) {
    // Tested again because the differences taken while clipping can overflow even when the end
    // points are finite.
    if (!finite4(x0, y0, x1, y1)) return;
    if (std::fabs(y0 - y1) <= 1e-12) return;
    double w = winding;
    double xt = x0, yt = y0, xb = x1, yb = y1;
    // The edge is turned to run downward, and its original direction survives in the sign of `w`.
    if (y0 > y1) {
        xt = x1, yt = y1, xb = x0, yb = y0;
        w = -w;
    }
    const double H = height, W = width;
    if (yb <= 0.0 || yt >= H) return;
    const double ys = std::max(0.0, yt);
    // ys lies in [0, H) and the bottom is lowered to H before rounding, so both rows fit an int32.
    const int32_t r0 = static_cast<int32_t>(std::floor(ys));
    const int32_t r1 = static_cast<int32_t>(std::ceil(std::min(yb, H)));
    if (r1 <= r0) return;
    const double s = (xb - xt) / (yb - yt);
    // An edge that starts above the target is moved along its slope to where it meets y = 0.
    double x = yt < 0.0 ? xt - yt * s : xt;
    if (!std::isfinite(s) || !std::isfinite(x)) return;

    for (int32_t r = r0; r < r1; ++r) {
        const double top = std::max(ys, static_cast<double>(r));
        const double bottom = std::min(yb, static_cast<double>(r) + 1.0);
        const double dy = bottom - top;
        const double xn = x + s * dy;
        double L = std::min(x, xn), R = std::max(x, xn);
        // Rounding in the stepped x may pass the border slightly; the limit keeps the cell indices
        // inside the row.
        L = clamp_to(L, W);
        R = clamp_to(R, W);
        // The signed height of the edge within this row. Whatever the case below, the cells
        // together receive this amount.
        const double a = dy * w;
        const int32_t cL = static_cast<int32_t>(std::floor(L));
        const int32_t cR = static_cast<int32_t>(std::ceil(R));
        float* cell = row_cells(r);
        int32_t last;
        // Within one column the amount is split by the mean position. An edge at x = 2.25 over a
        // full row adds 0.75 to cell 2 and 0.25 to cell 3, so column 2 is three quarters covered
        // and the columns after it fully.
        if (cL + 1 >= cR) {
            const double m = (L + R) / 2.0 - cL;
            cell[cL] += static_cast<float>(a - m * a);
            cell[cL + 1] += static_cast<float>(m * a);
            last = std::max(cR, cL + 1);
        } else {
            // Across several columns, the first and last cells get the triangles the edge cuts
            // off, and the cells between get the rest. An edge from x = 0 to x = 2 over a full row
            // adds 0.25, 0.5 and 0.25, for running sums of 0.25, 0.75 and 1.
            const double q = 1.0 / (R - L);
            const double fL = L - cL;
            const double half = 0.5 * q;
            const double A1 = (half * (1.0 - fL)) * (1.0 - fL);
            const double fR = R - cR + 1.0;
            const double A2 = (half * fR) * fR;
            cell[cL] += static_cast<float>(a * A1);
            if (cR == cL + 2) {
                cell[cL + 1] += static_cast<float>(((1.0 - A1) - A2) * a);
            } else {
                const double s1 = (1.5 - fL) * q;
                cell[cL + 1] += static_cast<float>((s1 - A1) * a);
                const float middle = static_cast<float>(a * q);
                for (int32_t c = cL + 2; c <= cR - 2; ++c) cell[c] += middle;
                cell[cR - 1] += static_cast<float>(((1.0 - (s1 + q * (cR - cL - 3))) - A2) * a);
            }
            cell[cR] += static_cast<float>(a * A2);
            last = cR;
        }
        touch(r, cL, last);
        x = xn;
    }
}

void HqRasterizer::flush(raster::Bitmap* target, uint32_t color, int mode, float alpha) {
    if (!pending()) return;
    // A batch gathered for another size, or with an alpha that is zero, negative or NaN, is
    // dropped, but its cells must still be cleared.
    if (!target || target->width() != width || target->height() != height || !(alpha > 0.0f)) {
        reset();
        return;
    }
    raster::Pixel* const bits = target->bits();
    const int span = target->row_span();
    const bool flipped = target->is_flipped();
    const float a1 = alpha > 1.0f ? 1.0f : alpha;

    for (int32_t r = dirty_first; r <= dirty_last; ++r) {
        const std::size_t row = static_cast<std::size_t>(r);
        if (row_max[row] < 0) continue;
        const int32_t first = row_min[row];
        // Cells at or past `width` hold edges pressed onto the right border and have no pixel.
        const int32_t end = std::min(row_max[row] + 1, width);
        const float* cell = row_cells(r);
        // A flipped bitmap stores its rows bottom up, so direct writes need the mirrored row;
        // `put_pixel` below gets the plain one.
        raster::Pixel* const out = bits + static_cast<std::ptrdiff_t>(flipped ? height - 1 - r : r) * span;
        float sum = 0.0f;
        float cov = 0.0f;
        int v = 0;
        for (int32_t c = first; c < end; ++c) {
            if (cell[c] != 0.0f) {  // a zero cell leaves the coverage of the column before
                sum += cell[c];
                cov = coverage_of(sum);
                v = weight_of(cov, a1);
            }
            if (v <= 0) {
                while (c + 1 < end && cell[c + 1] == 0.0f) ++c;  // nothing to draw until the sum moves
                continue;
            }
            switch (mode) {
                case 0:
                    // At weight 256 the blend would yield the colour itself, so the whole run up
                    // to the next non-zero cell is filled at once. `c` stops one short because the
                    // loop advances it.
                    if (v >= 256) {
                        int32_t run = c + 1;
                        while (run < end && cell[run] == 0.0f) ++run;
                        std::fill(out + c, out + run, color);
                        c = run - 1;
                    } else {
                        out[c] = blend_normal(out[c], color, v);
                    }
                    break;
                case 1: out[c] = blend_add(out[c], color, v); break;
                default: raster::put_pixel(target->surface(), c, r, color, cov * a1, mode); break;
            }
        }
    }
    reset();
}

void HqRasterizer::reset() {
    for (int32_t r = std::max(dirty_first, 0); r <= dirty_last && r < height; ++r) {
        const std::size_t row = static_cast<std::size_t>(r);
        if (row_max[row] < 0) continue;
        float* cell = row_cells(r);
        // `row_max` is inclusive and may lie past the visible columns; those cells need clearing
        // too, or they would leak into the next batch.
        std::fill(cell + row_min[row], cell + row_max[row] + 1, 0.0f);
        row_max[row] = -1;
    }
    dirty_first = 0;
    dirty_last = -1;
}

}  // namespace jsfx
