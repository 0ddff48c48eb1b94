// Scaled and rotated copies of one surface onto another, nearest or bilinear, with alpha and modes.
//
// Each destination row is sampled into a small buffer and blended with the mode's source span, so the
// mode is chosen once per call and the blend loop runs per span.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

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

// The four channels of a pixel in four 16-bit lanes of a 64-bit word (blue, red, green, alpha), so one
// multiplication weighs all of them; narrow() packs them back. lerp_wide computes what lerp() does.
constexpr uint64_t lanes = 0x00FF00FF00FF00FFull;
inline uint64_t widen(Pixel p) {
    const uint64_t q = p;
    return (q | (q << 24)) & lanes;
}
inline Pixel narrow(uint64_t w) { return static_cast<Pixel>((w & 0x00FF00FFu) | ((w >> 24) & 0xFF00FF00u)); }
inline uint64_t lerp_wide(uint64_t a, uint64_t b, uint32_t f) { return ((a * (256u - f) + b * f) >> 8) & lanes; }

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

// Source positions in 16.16 fixed point: whole pixels in the high bits, 1/65536 pixel in the low 16.
constexpr double fixed_one = 65536.0;
constexpr double fixed_limit = 1e9;  // positions are far inside the int64 range after the window tests

inline int64_t to_fixed(double v) {
    v = std::clamp(v, -fixed_limit, fixed_limit);
    return static_cast<int64_t>(std::floor(v * fixed_one + 0.5));
}

// The source pixel at fixed-point position (u, v) within the window: nearest takes the pixel the position
// lies in; bilinear takes the position as already moved back by half a pixel and weighs the four pixels
// around it (8-bit fractions; whole positions read one pixel exactly).
template <bool Filter>
[[gnu::always_inline]] inline Pixel sample(const Surface& src, const SourceWindow& win, int64_t u, int64_t v) {
    const int xi = static_cast<int>(u >> 16), yi = static_cast<int>(v >> 16);
    if constexpr (!Filter) {
        return src.row(std::clamp(yi, win.iy0, win.iy1))[std::clamp(xi, win.ix0, win.ix1)];
    } else {
        const uint32_t fx = static_cast<uint32_t>(u >> 8) & 255u, fy = static_cast<uint32_t>(v >> 8) & 255u;
        const int x0 = std::clamp(xi, win.ix0, win.ix1), x1 = std::clamp(xi + 1, win.ix0, win.ix1);
        const Pixel* r0 = src.row(std::clamp(yi, win.iy0, win.iy1));
        // A zero fraction weighs the second pixel by 0, so whole positions still read one pixel exactly.
        const uint64_t top = lerp_wide(widen(r0[x0]), widen(r0[x1]), fx);
        if (!fy) return narrow(top);
        const Pixel* r1 = src.row(std::clamp(yi + 1, win.iy0, win.iy1));
        return narrow(lerp_wide(top, lerp_wide(widen(r1[x0]), widen(r1[x1]), fx), fy));
    }
}

// A pixel index from a computed bound: limited to +-1e9 first (NaN gives -1e9).
inline int to_index(double v) {
    if (!(v > -1e9)) return -1000000000;
    if (v > 1e9) return 1000000000;
    return static_cast<int>(v);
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
    const int c0 = std::max(0, to_index(std::ceil(fx0 - 0.5))), c1 = std::min(dst.width, to_index(std::ceil(fx1 - 0.5)));
    const int r0 = std::max(0, to_index(std::ceil(fy0 - 0.5))), r1 = std::min(dst.height, to_index(std::ceil(fy1 - 0.5)));
    if (c1 <= c0 || r1 <= r0) return;
    const bool filter = (flags & blit_filter) != 0;
    const SourceSpan blend = source_span(mode_of(flags), (flags & blit_source_alpha) != 0);

    // An unscaled copy on whole pixels reads the source pixel for pixel.
    const bool whole = dw == sw && dh == sh && sx == std::floor(sx) && sy == std::floor(sy);
    Pixel buffer[chunk];
    const double half = filter ? 0.5 : 0.0;  // bilinear weights are taken half a pixel back
    const int64_t du = to_fixed(1.0 / kx);
    const auto run = [&](auto filtered) {
        constexpr bool F = decltype(filtered)::value;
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
            const int64_t fv = to_fixed(v - half);
            int64_t fu = to_fixed(sx + (c0 + 0.5 - dx) / kx - half);
            // The two source rows and the vertical weight are the same for the whole row.
            const int yi = static_cast<int>(fv >> 16);
            const Pixel* top = src.row(std::clamp(yi, win.iy0, win.iy1));
            const Pixel* bottom = src.row(std::clamp(yi + 1, win.iy0, win.iy1));
            const uint32_t fy = static_cast<uint32_t>(fv >> 8) & 255u;
            for (int x = c0; x < c1; x += chunk) {
                const int n = std::min(chunk, c1 - x);
                if constexpr (F) {
                    for (int i = 0; i < n; ++i, fu += du) {
                        const int xi = static_cast<int>(fu >> 16);
                        const uint32_t fx = static_cast<uint32_t>(fu >> 8) & 255u;
                        const int xa = std::clamp(xi, win.ix0, win.ix1), xb = std::clamp(xi + 1, win.ix0, win.ix1);
                        const uint64_t upper = lerp_wide(widen(top[xa]), widen(top[xb]), fx);
                        buffer[i] = fy ? narrow(lerp_wide(upper, lerp_wide(widen(bottom[xa]), widen(bottom[xb]), fx), fy))
                                       : narrow(upper);
                    }
                } else {
                    for (int i = 0; i < n; ++i, fu += du) buffer[i] = top[std::clamp(static_cast<int>(fu >> 16), win.ix0, win.ix1)];
                }
                blend(out + x, buffer, n, weight);
            }
        }
    };
    if (filter)
        run(std::true_type{});
    else
        run(std::false_type{});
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
    const int c0 = std::max(0, to_index(std::floor(bx0))), c1 = std::min(dst.width, to_index(std::ceil(bx1)));
    const int r0 = std::max(0, to_index(std::floor(by0))), r1 = std::min(dst.height, to_index(std::ceil(by1)));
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
        const int first = static_cast<int>(ilo), end = static_cast<int>(ihi);
        // Along the run the position steps in fixed point; the window test stays exact in the same units.
        const int64_t fdu = to_fixed(du), fdv = to_fixed(dv);
        const int64_t wx0 = to_fixed(win.x0), wx1 = to_fixed(win.x1), wy0 = to_fixed(win.y0), wy1 = to_fixed(win.y1);
        const int64_t back = filter ? 32768 : 0;  // bilinear weights are taken half a pixel back
        const auto run = [&](auto filtered) {
            constexpr bool F = decltype(filtered)::value;
            int64_t fu = to_fixed(u0 + first * du), fv = to_fixed(v0 + first * dv);
            for (int i = first; i < end; i += chunk) {
                const int n = std::min(chunk, end - i);
                int kept = 0, start = 0;
                for (int k = 0; k < n; ++k, fu += fdu, fv += fdv) {
                    // Points at the window's edge may round outside it: those are skipped, never clamped in.
                    if (!(fu >= wx0 && fu < wx1 && fv >= wy0 && fv < wy1)) {
                        if (kept) blend(out + c0 + i + start, buffer, kept, weight);
                        kept = 0;
                        continue;
                    }
                    if (!kept) start = k;
                    buffer[kept++] = sample<F>(src, win, fu - back, fv - back);
                }
                if (kept) blend(out + c0 + i + start, buffer, kept, weight);
            }
        };
        if (filter)
            run(std::true_type{});
        else
            run(std::false_type{});
    }
}

}  // namespace jsfx::raster
