/*
 * Blends spans of pixels, with one loop instantiated per combine mode. A drawing call asks
 * solid_span, cover_span or source_span for a function pointer once, and the loop behind it runs
 * with the mode's formula inlined. The pointers sit in tables indexed by mode number, after
 * index_of has turned unknown modes into copy. blend_pixel serves single pixels by way of
 * with_mode, and hsv_adjust supplies the target colour of the HSV mode.
 */
#include "runtime/gfx/raster/blend.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "runtime/gfx/raster/blend_ops.h"

namespace jsfx::raster {

namespace {

using namespace ops;

template <class Op>
void solid(Pixel* d, int n, Pixel c, uint32_t w) {
    if (w == 0) return;
    for (int i = 0; i < n; ++i) d[i] = Op::apply(d[i], c, w);
}

// Must stand before UseSolid, which would otherwise instantiate the general loop for CopyOp.
template <>
void solid<CopyOp>(Pixel* d, int n, Pixel c, uint32_t w) {
    if (w == 0) return;
    if (w >= 256u) {
        // Four pixels a store: whole-window fills run every frame.
        using Quad = uint32_t __attribute__((vector_size(16)));
        const Quad q = {c, c, c, c};
        int i = 0;
        // memcpy allows a destination that is not 16-byte aligned. For n = 10 this stores two
        // quads, and the next loop the last two pixels.
        for (; i + 4 <= n; i += 4) std::memcpy(d + i, &q, sizeof q);
        for (; i < n; ++i) d[i] = c;
        return;
    }
    for (int i = 0; i < n; ++i) d[i] = CopyOp::apply(d[i], c, w);
}

template <class Op>
void cover(Pixel* d, const uint8_t* k, int n, Pixel c, uint32_t w) {
    if (w == 0) return;
    for (int i = 0; i < n; ++i)
        if (k[i]) d[i] = Op::apply(d[i], c, scale_weight(w, k[i]));
}

template <class Op, bool SourceAlpha>
void source(Pixel* d, const Pixel* s, int n, uint32_t w) {
    if (w == 0) return;
    for (int i = 0; i < n; ++i) {
        // The scaled weight can reach 0 for a visible source pixel: w = 1 with alpha 100 gives 100
        // >> 8 = 0, and the pixel is skipped.
        const uint32_t pw = SourceAlpha ? scale_weight(w, s[i] >> 24) : w;
        if (pw) d[i] = Op::apply(d[i], s[i], pw);
    }
}

// The ops in mode order: one row per mode.
template <template <class> class Use>
struct ByMode {
    // The order must match the Mode values, since they index this array directly; with_mode lists
    // the same ops by name, so a new mode belongs in both.
    static constexpr auto table = std::array{Use<CopyOp>::fn, Use<AddOp>::fn, Use<DodgeOp>::fn,
                                             Use<MultiplyOp>::fn, Use<OverlayOp>::fn, Use<HsvOp>::fn};
};
template <class Op>
struct UseSolid {
    static constexpr SolidSpan fn = solid<Op>;
};
template <class Op>
struct UseCover {
    static constexpr CoverSpan fn = cover<Op>;
};
template <class Op>
struct UseSource {
    static constexpr SourceSpan fn = source<Op, false>;
};
template <class Op>
struct UseSourceAlpha {
    static constexpr SourceSpan fn = source<Op, true>;
};

inline int index_of(int mode) { return mode >= 0 && mode <= mode_hsv ? mode : mode_copy; }

}  // namespace

Pixel hsv_adjust(Pixel d, Pixel c) {
    const int r = static_cast<int>(ch(d, 16)), g = static_cast<int>(ch(d, 8)), b = static_cast<int>(ch(d, 0));
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b}), delta = mx - mn;
    // Hue in 1536 steps: six sectors of 256 from red through yellow, green, cyan, blue, magenta.
    int hue = 0;
    // A grey has no hue: hue and saturation stay 0, so only the value can change.
    if (delta > 0) {
        const auto part = [&](int x) { return static_cast<int>((static_cast<uint32_t>(x) * 256u * reciprocal[static_cast<std::size_t>(delta)]) >> 16); };
        if (mx == r)
            hue = g >= b ? part(g - b) : 1536 - part(b - g);
        else if (mx == g)
            hue = 512 + (b >= r ? part(b - r) : -part(r - b));
        else
            hue = 1024 + (r >= g ? part(r - g) : -part(g - r));
    }
    int sat = mx > 0 ? static_cast<int>((static_cast<uint32_t>(delta) * 255u * reciprocal[static_cast<std::size_t>(mx)]) >> 16) : 0;
    int val = mx;

    // The remainder keeps its sign, hence the correction below. Red (hue 0) with a red adjustment
    // of 0 gives -768, which becomes 768, cyan.
    hue = (hue + (static_cast<int>(ch(c, 16)) - 128) * 6) % 1536;
    if (hue < 0) hue += 1536;
    sat = std::min(255, (sat * static_cast<int>(ch(c, 8))) >> 7);
    val = std::min(255, (val * static_cast<int>(ch(c, 0))) >> 7);

    // Back to red, green, blue.
    const int lo = val - ((val * sat + 127) / 255);
    // Example with a neutral c (128 in each colour): red 255, green 128, blue 0 gives hue 129,
    // saturation 255 and value 255. Then lo = 0, sector = 0 and rise = (255 * 129) >> 8 = 128,
    // which restores the colour.
    const int sector = hue >> 8, f = hue & 255;
    const int rise = lo + (((val - lo) * f) >> 8), fall = val - (((val - lo) * f) >> 8);
    int nr = val, ng = val, nb = val;
    switch (sector) {
        case 0: nr = val, ng = rise, nb = lo; break;
        case 1: nr = fall, ng = val, nb = lo; break;
        case 2: nr = lo, ng = val, nb = rise; break;
        case 3: nr = lo, ng = fall, nb = val; break;
        case 4: nr = rise, ng = lo, nb = val; break;
        default: nr = val, ng = lo, nb = fall; break;
    }
    return (c & 0xFF000000u) | (static_cast<Pixel>(nr) << 16) | (static_cast<Pixel>(ng) << 8) | static_cast<Pixel>(nb);
}

SolidSpan solid_span(int mode) { return ByMode<UseSolid>::table[static_cast<std::size_t>(index_of(mode))]; }
CoverSpan cover_span(int mode) { return ByMode<UseCover>::table[static_cast<std::size_t>(index_of(mode))]; }
SourceSpan source_span(int mode, bool source_alpha) {
    const auto i = static_cast<std::size_t>(index_of(mode));
    return source_alpha ? ByMode<UseSourceAlpha>::table[i] : ByMode<UseSource>::table[i];
}

Pixel blend_pixel(Pixel d, Pixel c, uint32_t w, int mode) {
    if (w == 0) return d;
    Pixel out = d;
    with_mode(index_of(mode), [&](auto op) { out = decltype(op)::apply(d, c, w); });
    return out;
}

}  // namespace jsfx::raster
