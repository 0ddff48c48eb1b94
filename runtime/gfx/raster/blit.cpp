// Scaled and rotated copies of one surface onto another, nearest or bilinear, with alpha and modes.
//
// Each destination row is sampled into a small buffer and blended with the mode's source span, so the
// mode is chosen once per call and the blend loop runs per span.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "runtime/gfx/raster/blend.h"
#include "runtime/gfx/raster/blend_ops.h"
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

namespace {

// Where a scaled blit lands and how it walks the source, worked out once per call: the destination
// columns c0..c1 and rows r0..r1 it writes, and the source position of each in 16.16 fixed point.
struct ScaledPlan {
    SourceWindow win;
    int c0, c1, r0, r1;
    uint32_t weight;
    bool filter;
    bool source_alpha;
    int mode;
    bool whole;        // an unscaled copy on whole pixels: rows are copied pixel for pixel
    int whole_col;     // the source column of destination column c0 in that case
    int64_t fu0, du;   // source x of column c0 and its step per column
    float sx, sy;
    int dy;
    double ky, half;

    // The source row position of destination row y (already moved back half a pixel when filtering).
    int64_t row_position(int y) const { return to_fixed(sy + (y + 0.5 - dy) / ky - half); }
};

bool plan_scaled_blit(const Surface& dst, const Surface& src, int dx, int dy, int dw, int dh, float sx, float sy,
                      float sw, float sh, float alpha, int flags, ScaledPlan& plan) {
    SourceWindow& win = plan.win;
    if (dst.empty() || !dest_ok(dx, dy, dw, dh) || !source_window(src, sx, sy, sw, sh, win)) return false;
    plan.weight = weight_of(alpha);
    if (plan.weight == 0) return false;
    const double kx = dw / double{sw}, ky = dh / double{sh};  // destination pixels per source pixel
    // Destination columns and rows whose centres come from inside the clipped source rectangle.
    const double fx0 = dx + (win.x0 - sx) * kx, fx1 = dx + (win.x1 - sx) * kx;
    const double fy0 = dy + (win.y0 - sy) * ky, fy1 = dy + (win.y1 - sy) * ky;
    plan.c0 = std::max(0, to_index(std::ceil(fx0 - 0.5)));
    plan.c1 = std::min(dst.width, to_index(std::ceil(fx1 - 0.5)));
    plan.r0 = std::max(0, to_index(std::ceil(fy0 - 0.5)));
    plan.r1 = std::min(dst.height, to_index(std::ceil(fy1 - 0.5)));
    if (plan.c1 <= plan.c0 || plan.r1 <= plan.r0) return false;
    plan.filter = (flags & blit_filter) != 0;
    plan.source_alpha = (flags & blit_source_alpha) != 0;
    plan.mode = mode_of(flags);
    plan.half = plan.filter ? 0.5 : 0.0;  // bilinear weights are taken half a pixel back
    plan.sx = sx, plan.sy = sy, plan.dy = dy, plan.ky = ky;
    plan.du = to_fixed(1.0 / kx);
    plan.fu0 = to_fixed(sx + (plan.c0 + 0.5 - dx) / kx - plan.half);
    plan.whole_col = static_cast<int>(sx) + (plan.c0 - dx);
    plan.whole = dw == sw && dh == sh && sx == std::floor(sx) && sy == std::floor(sy) && plan.whole_col >= win.ix0 &&
                 plan.whole_col + (plan.c1 - plan.c0) - 1 <= win.ix1;
    return true;
}

// The source row an unscaled copy reads for destination row y.
inline const Pixel* whole_row(const Surface& src, const ScaledPlan& plan, int y) {
    const double v = plan.sy + (y + 0.5 - plan.dy) / plan.ky;
    return src.row(std::clamp(static_cast<int>(std::floor(v)), plan.win.iy0, plan.win.iy1)) + plan.whole_col;
}

// The two source rows and the vertical weight of destination row y.
struct SourceRows {
    const Pixel* top;
    const Pixel* bottom;
    uint32_t fy;
};
inline SourceRows source_rows(const Surface& src, const ScaledPlan& plan, int y) {
    const int64_t fv = plan.row_position(y);
    const int yi = static_cast<int>(fv >> 16);
    return {src.row(std::clamp(yi, plan.win.iy0, plan.win.iy1)), src.row(std::clamp(yi + 1, plan.win.iy0, plan.win.iy1)),
            static_cast<uint32_t>(fv >> 8) & 255u};
}

// Blends n sampled pixels of a plain copy at full weight, where most are opaque and are simply stored.
template <bool SourceAlpha>
inline void store_copy(Pixel* d, const Pixel* s, int n) {
    for (int i = 0; i < n; ++i) {
        const Pixel p = s[i];
        if (!SourceAlpha) {
            d[i] = p;
            continue;
        }
        const uint32_t a = p >> 24;
        if (a == 255u)
            d[i] = p;
        else if (a)
            d[i] = ops::CopyOp::apply(d[i], p, scale_weight(256u, a));
    }
}

// Bilinear sampling four channels at a time in 16-bit lanes (what lerp_wide does, two pixels per
// register): a pair of neighbouring source pixels is loaded at once and weighed by (256 - f, f), so a
// column whose right neighbour is clamped to itself is given a pair and weights that read the pixel alone.
// Weights sum to 256, so a weighed sum is at most 255 * 256 and never leaves its lane.
static_assert(std::endian::native == std::endian::little, "a byte followed by a zero byte reads as that byte");
using Lanes = uint16_t __attribute__((vector_size(16)));  // two pixels, blue green red alpha each
using Bytes = uint8_t __attribute__((vector_size(8)));
using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Words = uint64_t __attribute__((vector_size(16)));

[[gnu::always_inline]] inline Lanes load_pair(const Pixel* p) {
    uint64_t two;
    std::memcpy(&two, p, sizeof two);
    const Bytes16 b = reinterpret_cast<Bytes16>(Words{two, 0});
    // Each byte followed by a zero byte: the byte as a 16-bit lane (one unpack instruction).
    const Bytes16 spread = __builtin_shufflevector(b, Bytes16{}, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    return reinterpret_cast<Lanes>(spread);
}
[[gnu::always_inline]] inline Lanes pair_weights(uint32_t f) {
    const auto g = static_cast<uint16_t>(256u - f), h = static_cast<uint16_t>(f);
    return Lanes{g, g, g, g, h, h, h, h};
}
[[gnu::always_inline]] inline Lanes broadcast(uint32_t w) {
    const auto v = static_cast<uint16_t>(w);
    return Lanes{v, v, v, v, v, v, v, v};
}
// (first pixel * weight + second pixel * weight) >> 8 of two weighed pairs, side by side: a's in the low
// four lanes, b's in the high four.
[[gnu::always_inline]] inline Lanes fold(Lanes a, Lanes b) {
    return (__builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11) + __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15)) >> 8;
}
// Two neighbouring destination pixels: their source pairs at base0 and base1 in both rows, each pair
// weighed by its horizontal weights, then the upper and lower results by the vertical ones.
[[gnu::always_inline]] inline void bilinear2(const Pixel* top, const Pixel* bottom, int base0, int base1, Lanes wx0,
                                             Lanes wx1, Lanes w_top, Lanes w_bottom, Pixel* out) {
    const Lanes upper = fold(load_pair(top + base0) * wx0, load_pair(top + base1) * wx1);
    const Lanes lower = fold(load_pair(bottom + base0) * wx0, load_pair(bottom + base1) * wx1);
    const Bytes both = __builtin_convertvector((upper * w_top + lower * w_bottom) >> 8, Bytes);
    std::memcpy(out, &both, sizeof both);
}

}  // namespace

void scaled_blit_reference(const Surface& dst, const Surface& src, int dx, int dy, int dw, int dh, float sx,
                           float sy, float sw, float sh, float alpha, int flags) {
    ScaledPlan plan;
    if (!plan_scaled_blit(dst, src, dx, dy, dw, dh, sx, sy, sw, sh, alpha, flags, plan)) return;
    const SourceSpan blend = source_span(plan.mode, plan.source_alpha);
    const int n = plan.c1 - plan.c0;
    for (int y = plan.r0; y < plan.r1; ++y) {
        Pixel* out = dst.row(y) + plan.c0;
        if (plan.whole) {
            blend(out, whole_row(src, plan, y), n, plan.weight);
            continue;
        }
        const int64_t fv = plan.row_position(y);
        for (int i = 0; i < n; ++i) {
            const int64_t fu = plan.fu0 + i * plan.du;
            const Pixel p = plan.filter ? sample<true>(src, plan.win, fu, fv) : sample<false>(src, plan.win, fu, fv);
            blend(out + i, &p, 1, plan.weight);
        }
    }
}

namespace {

// The blend of sampled source pixels onto destination pixels that a plan asks for.
struct Put {
    SourceSpan blend;
    uint32_t weight;
    bool plain;  // a plain copy at full weight stores its pixels (blending only the translucent ones)
    bool source_alpha;

    explicit Put(const ScaledPlan& plan)
        : blend(source_span(plan.mode, plan.source_alpha)), weight(plan.weight),
          plain(plan.mode == mode_copy && plan.weight == 256u), source_alpha(plan.source_alpha) {}

    void operator()(Pixel* out, const Pixel* s, int n) const {
        if (!plain)
            blend(out, s, n, weight);
        else if (source_alpha)
            store_copy<true>(out, s, n);
        else
            store_copy<false>(out, s, n);
    }
};

// Samples the scaled source of every destination row r0..r1 and columns c0..c1 (not an unscaled copy; a
// filtered plan needs a source at least two pixels wide). Columns are taken in chunks: each chunk's source
// columns and horizontal weights are worked out once and serve every row. `into(y, x)` answers where the
// pixels of row y from column x go (room for one pixel more than the chunk when filtering), `done(y, x,
// pixels, n)` takes them.
template <class Into, class Done>
void sample_scaled(const Surface& src, const ScaledPlan& plan, Into into, Done done) {
    int32_t left[chunk];  // source column of each destination column (nearest), or of its pair (bilinear)
    Lanes weight_x[chunk];
    const SourceWindow& win = plan.win;
    for (int x = plan.c0; x < plan.c1; x += chunk) {
        const int n = std::min(chunk, plan.c1 - x);
        int64_t fu = plan.fu0 + static_cast<int64_t>(x - plan.c0) * plan.du;
        for (int i = 0; i < n; ++i, fu += plan.du) {
            const int xi = static_cast<int>(fu >> 16);
            const int a = std::clamp(xi, win.ix0, win.ix1), b = std::clamp(xi + 1, win.ix0, win.ix1);
            left[i] = a;
            if (!plan.filter)
                continue;
            if (b == a + 1)
                weight_x[i] = pair_weights(static_cast<uint32_t>(fu >> 8) & 255u);
            else if (a + 1 < src.width)
                weight_x[i] = pair_weights(0);  // the pixel and its unused right neighbour
            else
                left[i] = a - 1, weight_x[i] = pair_weights(256);  // the unused left neighbour and the pixel
        }
        for (int y = plan.r0; y < plan.r1; ++y) {
            const SourceRows rows = source_rows(src, plan, y);
            Pixel* buffer = into(y, x);
            if (!plan.filter) {
                for (int i = 0; i < n; ++i) buffer[i] = rows.top[left[i]];
            } else {
                const Lanes w_top = broadcast(256u - rows.fy), w_bottom = broadcast(rows.fy);
                int i = 0;
                for (; i + 1 < n; i += 2)
                    bilinear2(rows.top, rows.bottom, left[i], left[i + 1], weight_x[i], weight_x[i + 1], w_top,
                              w_bottom, buffer + i);
                if (i < n)  // the last of an odd count, paired with itself
                    bilinear2(rows.top, rows.bottom, left[i], left[i], weight_x[i], weight_x[i], w_top, w_bottom,
                              buffer + i);
            }
            done(y, x, buffer, n);
        }
    }
}

constexpr Pixel opaque_row = 1;  // the mark of a kept row whose pixels all have alpha 255

// Whether a plan takes the sampling path of sample_scaled (else it copies rows or goes pixel by pixel).
bool samples_in_chunks(const Surface& src, const ScaledPlan& plan) {
    return !plan.whole && !(plan.filter && src.width < 2);
}

}  // namespace

void scaled_blit(const Surface& dst, const Surface& src, int dx, int dy, int dw, int dh, float sx, float sy, float sw,
                 float sh, float alpha, int flags) {
    ScaledPlan plan;
    if (!plan_scaled_blit(dst, src, dx, dy, dw, dh, sx, sy, sw, sh, alpha, flags, plan)) return;
    const Put put(plan);
    if (plan.whole) {
        for (int y = plan.r0; y < plan.r1; ++y) put(dst.row(y) + plan.c0, whole_row(src, plan, y), plan.c1 - plan.c0);
        return;
    }
    if (!samples_in_chunks(src, plan)) {  // no pair of neighbours to load
        scaled_blit_reference(dst, src, dx, dy, dw, dh, sx, sy, sw, sh, alpha, flags);
        return;
    }
    Pixel buffer[chunk + 1];  // room for the pair written for the last of an odd count
    sample_scaled(
        src, plan, [&](int, int) { return buffer; },
        [&](int y, int x, const Pixel* s, int n) { put(dst.row(y) + x, s, n); });
}

void scaled_blit(const Surface& dst, const Surface& src, uint64_t src_generation, ScaledBlitMemos& memos, int dx,
                 int dy, int dw, int dh, float sx, float sy, float sw, float sh, float alpha, int flags) {
    ScaledPlan plan;
    if (!plan_scaled_blit(dst, src, dx, dy, dw, dh, sx, sy, sw, sh, alpha, flags, plan)) return;
    const int n = plan.c1 - plan.c0, rows = plan.r1 - plan.r0;
    const bool worth_keeping = samples_in_chunks(src, plan) && src_generation != 0 &&
                               int64_t{n} * rows >= ScaledBlitMemo::min_pixels &&
                               int64_t{n + 1} * rows <= ScaledBlitMemo::max_pixels;
    if (!worth_keeping) {
        scaled_blit(dst, src, dx, dy, dw, dh, sx, sy, sw, sh, alpha, flags);
        return;
    }
    // The sampled pixels depend on the source, the rectangles, the filter and the destination's size (which
    // clips them); weight and mode only act when they are put down.
    const ScaledBlitMemo::Key key{src.bits,  src.width, src.height, src.span, src_generation, dst.width, dst.height,
                                  dx,        dy,        dw,         dh,       std::bit_cast<uint32_t>(sx),
                                  std::bit_cast<uint32_t>(sy),      std::bit_cast<uint32_t>(sw),
                                  std::bit_cast<uint32_t>(sh),      plan.filter};
    const Put put(plan);
    const int span = n + 1;  // room for the pair written for the last of an odd count
    ScaledBlitMemo* found = nullptr;
    ScaledBlitMemo* oldest = &memos.entries[0];
    for (ScaledBlitMemo& m : memos.entries) {
        if (m.kept && m.key == key) found = &m;
        if (m.last_use < oldest->last_use) oldest = &m;
    }
    ScaledBlitMemo& memo = found ? *found : *oldest;
    memo.last_use = ++memos.uses;
    if (found) {
        const Pixel* kept = memo.samples.read_surface().bits;
        for (int y = plan.r0; y < plan.r1; ++y) {
            const Pixel* row = kept + static_cast<std::ptrdiff_t>(y - plan.r0) * span;
            if (put.plain && row[n] == opaque_row)  // every pixel would be stored as it is
                std::memcpy(dst.row(y) + plan.c0, row, static_cast<std::size_t>(n) * sizeof(Pixel));
            else
                put(dst.row(y) + plan.c0, row, n);
        }
        return;
    }
    memo.kept = false;
    memo.samples.resize(span, rows);
    if (memo.samples.width() != span || memo.samples.height() != rows) {  // no room: sample as usual
        scaled_blit(dst, src, dx, dy, dw, dh, sx, sy, sw, sh, alpha, flags);
        return;
    }
    Pixel* samples = memo.samples.bits();
    sample_scaled(
        src, plan,
        [&](int y, int x) { return samples + static_cast<std::ptrdiff_t>(y - plan.r0) * span + (x - plan.c0); },
        [&](int y, int x, const Pixel* s, int count) { put(dst.row(y) + x, s, count); });
    // The spare pixel of each row says whether the row is opaque throughout.
    for (int r = 0; r < rows; ++r) {
        Pixel* row = samples + static_cast<std::ptrdiff_t>(r) * span;
        Pixel all = 0xFF000000u;
        for (int i = 0; i < n; ++i) all &= row[i];
        row[n] = (all >> 24) == 255u ? opaque_row : 0u;
    }
    memo.key = key;
    memo.kept = true;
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
