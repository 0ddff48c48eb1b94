// Scaled and rotated copies of one surface onto another, nearest or bilinear, with alpha and modes.
//
// Each destination row is sampled into a small buffer and blended with the mode's source span, so the
// mode is chosen once per call and the blend loop runs per span.
#include <algorithm>
#include <cmath>

#include "runtime/gfx/raster/blend.h"
#include "runtime/gfx/raster/raster.h"

namespace jsfx::raster {

namespace {

constexpr int chunk = 256;               // pixels sampled per buffer
constexpr double coord_limit = 1e8;      // larger rectangles are refused (no bitmap comes near)

// a + (b - a) * f / 256 on all four channels at once, two channels per multiplication; f in 0..256.
inline Pixel lerp(Pixel a, Pixel b, uint32_t f) {
    const uint32_t g = 256u - f;
    const uint32_t rb = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    const uint32_t ga = (((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
    return rb | ga;
}

// The integer pixel range [lo, hi] of the source that a clipped rectangle may read, and its float bounds.
struct SourceWindow {
    double x0, y0, x1, y1;  // the clipped rectangle, [x0, x1) x [y0, y1)
    int ix0, iy0, ix1, iy1; // the pixels it covers
};

bool source_window(const Surface& src, float sx, float sy, float sw, float sh, SourceWindow& win) {
    if (src.empty() || !std::isfinite(sx) || !std::isfinite(sy) || !(sw > 0.0f) || !(sh > 0.0f)) return false;
    if (std::fabs(sx) > coord_limit || std::fabs(sy) > coord_limit || sw > coord_limit || sh > coord_limit) return false;
    win.x0 = std::max<double>(sx, 0.0);
    win.y0 = std::max<double>(sy, 0.0);
    win.x1 = std::min<double>(double{sx} + sw, src.width);
    win.y1 = std::min<double>(double{sy} + sh, src.height);
    if (!(win.x1 > win.x0 && win.y1 > win.y0)) return false;
    win.ix0 = static_cast<int>(std::floor(win.x0));
    win.iy0 = static_cast<int>(std::floor(win.y0));
    win.ix1 = std::min(src.width - 1, static_cast<int>(std::ceil(win.x1)) - 1);
    win.iy1 = std::min(src.height - 1, static_cast<int>(std::ceil(win.y1)) - 1);
    return win.ix1 >= win.ix0 && win.iy1 >= win.iy0;
}

// The source pixel at (u, v) (pixel centres at +0.5), nearest or bilinear, within the window.
inline Pixel sample(const Surface& src, const SourceWindow& win, double u, double v, bool filter) {
    if (!filter) {
        const int x = std::clamp(static_cast<int>(std::floor(u)), win.ix0, win.ix1);
        const int y = std::clamp(static_cast<int>(std::floor(v)), win.iy0, win.iy1);
        return src.row(y)[x];
    }
    const double fu = u - 0.5, fv = v - 0.5;
    const double bx = std::floor(fu), by = std::floor(fv);
    const uint32_t fx = static_cast<uint32_t>((fu - bx) * 256.0), fy = static_cast<uint32_t>((fv - by) * 256.0);
    const int x0 = std::clamp(static_cast<int>(bx), win.ix0, win.ix1), x1 = std::clamp(static_cast<int>(bx) + 1, win.ix0, win.ix1);
    const int y0 = std::clamp(static_cast<int>(by), win.iy0, win.iy1), y1 = std::clamp(static_cast<int>(by) + 1, win.iy0, win.iy1);
    const Pixel* r0 = src.row(y0);
    const Pixel* r1 = src.row(y1);
    const Pixel top = fx ? lerp(r0[x0], r0[x1], fx) : r0[x0];
    const Pixel bottom = fx ? lerp(r1[x0], r1[x1], fx) : r1[x0];
    return fy ? lerp(top, bottom, fy) : top;
}

bool dest_ok(int dx, int dy, int dw, int dh) {
    return dw > 0 && dh > 0 && std::abs(static_cast<double>(dx)) < coord_limit && std::abs(static_cast<double>(dy)) < coord_limit &&
           dw < coord_limit && dh < coord_limit;
}

}  // namespace

void scaled_blit(const Surface& dst, const Surface& src, int dx, int dy, int dw, int dh, float sx, float sy, float sw,
                 float sh, float alpha, int flags) {
    SourceWindow win;
    if (dst.empty() || !dest_ok(dx, dy, dw, dh) || !source_window(src, sx, sy, sw, sh, win)) return;
    const uint32_t weight = weight_of(alpha);
    if (weight == 0) return;
    const double kx = dw / double{sw}, ky = dh / double{sh};  // destination pixels per source pixel
    // Destination columns and rows whose centres come from inside the clipped source rectangle.
    const double fx0 = dx + (win.x0 - sx) * kx, fx1 = dx + (win.x1 - sx) * kx;
    const double fy0 = dy + (win.y0 - sy) * ky, fy1 = dy + (win.y1 - sy) * ky;
    const int c0 = std::max(0, static_cast<int>(std::ceil(fx0 - 0.5))), c1 = std::min(dst.width, static_cast<int>(std::ceil(fx1 - 0.5)));
    const int r0 = std::max(0, static_cast<int>(std::ceil(fy0 - 0.5))), r1 = std::min(dst.height, static_cast<int>(std::ceil(fy1 - 0.5)));
    if (c1 <= c0 || r1 <= r0) return;
    const bool filter = (flags & blit_filter) != 0;
    const SourceSpan blend = source_span(mode_of(flags), (flags & blit_source_alpha) != 0);

    // An unscaled copy on whole pixels reads the source pixel for pixel.
    const bool whole = dw == sw && dh == sh && sx == std::floor(sx) && sy == std::floor(sy);
    Pixel buffer[chunk];
    for (int y = r0; y < r1; ++y) {
        Pixel* out = dst.row(y);
        const double v = sy + (y + 0.5 - dy) / ky;
        if (whole) {
            const int srow = std::clamp(static_cast<int>(std::floor(v)), win.iy0, win.iy1);
            const int scol = static_cast<int>(sx) + (c0 - dx);
            if (scol >= win.ix0 && scol + (c1 - c0) - 1 <= win.ix1) {
                blend(out + c0, src.row(srow) + scol, c1 - c0, weight);
                continue;
            }
        }
        for (int x = c0; x < c1; x += chunk) {
            const int n = std::min(chunk, c1 - x);
            for (int i = 0; i < n; ++i) buffer[i] = sample(src, win, sx + (x + i + 0.5 - dx) / kx, v, filter);
            blend(out + x, buffer, n, weight);
        }
    }
}

void rotated_blit(const Surface& dst, const Surface& src, int dx, int dy, int dw, int dh, float sx, float sy, float sw,
                  float sh, float angle, float alpha, int flags, float rot_x, float rot_y) {
    SourceWindow win;
    if (dst.empty() || !dest_ok(dx, dy, dw, dh) || !source_window(src, sx, sy, sw, sh, win)) return;
    if (!std::isfinite(angle) || !std::isfinite(rot_x) || !std::isfinite(rot_y)) return;
    if (std::fabs(rot_x) > coord_limit || std::fabs(rot_y) > coord_limit) return;
    const uint32_t weight = weight_of(alpha);
    if (weight == 0) return;
    const double c = std::cos(double{angle}), s = std::sin(double{angle});
    const double ccx = dx + dw * 0.5 + rot_x, ccy = dy + dh * 0.5 + rot_y;
    // The turned destination rectangle's bounds.
    double bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
    for (const double px : {double(dx), double(dx) + dw})
        for (const double py : {double(dy), double(dy) + dh}) {
            const double qx = px - ccx, qy = py - ccy;
            const double tx = ccx + qx * c - qy * s, ty = ccy + qx * s + qy * c;
            bx0 = std::min(bx0, tx), bx1 = std::max(bx1, tx), by0 = std::min(by0, ty), by1 = std::max(by1, ty);
        }
    const int c0 = std::max(0, static_cast<int>(std::floor(bx0))), c1 = std::min(dst.width, static_cast<int>(std::ceil(bx1)));
    const int r0 = std::max(0, static_cast<int>(std::floor(by0))), r1 = std::min(dst.height, static_cast<int>(std::ceil(by1)));
    if (c1 <= c0 || r1 <= r0) return;
    const bool filter = (flags & blit_filter) != 0;
    const SourceSpan blend = source_span(mode_of(flags), (flags & blit_source_alpha) != 0);
    const double ux = sw / double(dw), vy = sh / double(dh);  // source pixels per destination pixel
    // Source position of destination pixel centre (x + 0.5, y + 0.5): turn back by -angle about the
    // centre, then map the destination rectangle onto the source rectangle. Linear in x along a row.
    const double du = c * ux, dv = -s * vy;
    Pixel buffer[chunk];
    for (int y = r0; y < r1; ++y) {
        const double qy = y + 0.5 - ccy, qx = c0 + 0.5 - ccx;
        const double u0 = sx + (ccx + qx * c + qy * s - dx) * ux;
        const double v0 = sy + (ccy - qx * s + qy * c - dy) * vy;
        // The run of columns whose source point lies inside the window: solve lo <= start + i * step < hi.
        double ilo = 0.0, ihi = c1 - c0;
        const auto limit = [&](double start, double step, double lo, double hi) {
            if (step == 0.0) {
                if (!(start >= lo && start < hi)) ihi = -1.0;
                return;
            }
            double a = (lo - start) / step, b = (hi - start) / step;
            if (a > b) std::swap(a, b);
            ilo = std::max(ilo, std::ceil(a - 1e-9));
            ihi = std::min(ihi, std::ceil(b - 1e-9));
        };
        limit(u0, du, win.x0, win.x1);
        limit(v0, dv, win.y0, win.y1);
        if (!(ihi > ilo)) continue;
        Pixel* out = dst.row(y);
        for (int i = static_cast<int>(ilo); i < static_cast<int>(ihi); i += chunk) {
            const int n = std::min(chunk, static_cast<int>(ihi) - i);
            int kept = 0, first = -1;
            for (int k = 0; k < n; ++k) {
                const double u = u0 + (i + k) * du, v = v0 + (i + k) * dv;
                // Points at the window's edge may round outside it: those are skipped, never clamped in.
                if (!(u >= win.x0 && u < win.x1 && v >= win.y0 && v < win.y1)) {
                    if (kept) blend(out + c0 + i + first, buffer, kept, weight);
                    kept = 0;
                    continue;
                }
                if (!kept) first = k;
                buffer[kept++] = sample(src, win, u, v, filter);
            }
            if (kept) blend(out + c0 + i + first, buffer, kept, weight);
        }
    }
}

}  // namespace jsfx::raster
