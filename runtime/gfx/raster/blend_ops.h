// The combine-mode operations of blend.h as inline types, for loops that are instantiated once per mode.
// Internal to the raster layer.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "runtime/gfx/raster/blend.h"

namespace jsfx::raster::ops {

constexpr std::array<uint32_t, 256> make_dodge_table() {
    std::array<uint32_t, 256> t{};
    for (uint32_t c = 0; c < 256; ++c) t[c] = (1u << 24) / (256u - c);
    return t;
}
constexpr std::array<uint32_t, 256> dodge_table = make_dodge_table();

// 65536 / n for n in 1..255 (index 0 unused): the divisions of the HSV conversion as multiplications.
constexpr std::array<uint32_t, 256> make_reciprocal_table() {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 1; n < 256; ++n) t[n] = (65536u + n - 1) / n;
    return t;
}
constexpr std::array<uint32_t, 256> reciprocal = make_reciprocal_table();

inline uint32_t ch(Pixel p, int shift) { return (p >> shift) & 0xFFu; }
inline uint32_t mix(uint32_t t, uint32_t d, uint32_t w) { return (t * w + d * (256u - w)) >> 8; }

// The target value t of one channel per mode (the table of blend.h).
struct Copy {
    static uint32_t target(uint32_t, uint32_t c) { return c; }
};
struct Dodge {
    static uint32_t target(uint32_t d, uint32_t c) { return std::min<uint32_t>(255u, static_cast<uint32_t>((uint64_t{d} * dodge_table[c]) >> 16)); }
};
struct Multiply {
    static uint32_t target(uint32_t d, uint32_t c) { return (d * (c + 1u)) >> 8; }
};
struct Overlay {
    static uint32_t target(uint32_t d, uint32_t c) {
        return d < 128u ? (2u * d * (c + 1u)) >> 8 : 255u - ((2u * (255u - d) * (256u - c)) >> 8);
    }
};

template <class Op>
struct Channelwise {
    static Pixel apply(Pixel d, Pixel c, uint32_t w) {
        Pixel out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t dc = ch(d, shift);
            out |= mix(Op::target(dc, ch(c, shift)), dc, w) << shift;
        }
        return out;
    }
};

struct CopyOp {
    static Pixel apply(Pixel d, Pixel c, uint32_t w) {
        if (w >= 256u) return c;
        const uint32_t iw = 256u - w;
        // Two channels at a time: blue and red, then green and alpha.
        const uint32_t rb = ((((c & 0x00FF00FFu) * w) + ((d & 0x00FF00FFu) * iw)) >> 8) & 0x00FF00FFu;
        const uint32_t ga = ((((c >> 8) & 0x00FF00FFu) * w) + (((d >> 8) & 0x00FF00FFu) * iw)) & 0xFF00FF00u;
        return rb | ga;
    }
};

struct AddOp {
    static Pixel apply(Pixel d, Pixel c, uint32_t w) {
        Pixel out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= std::min<uint32_t>(255u, ch(d, shift) + ((ch(c, shift) * w) >> 8)) << shift;
        return out;
    }
};

struct HsvOp {
    static Pixel apply(Pixel d, Pixel c, uint32_t w) {
        const Pixel t = hsv_adjust(d, c);
        Pixel out = 0;
        for (int shift = 0; shift < 32; shift += 8) out |= mix(ch(t, shift), ch(d, shift), w) << shift;
        return out;
    }
};

using DodgeOp = Channelwise<Dodge>;
using MultiplyOp = Channelwise<Multiply>;
using OverlayOp = Channelwise<Overlay>;

// Calls f with the op of `mode` (0..5; others as copy): f is instantiated once per mode, so the caller's
// loop runs with the formula inlined.
template <class F>
inline void with_mode(int mode, F&& f) {
    switch (mode) {
        case mode_add: f(AddOp{}); break;
        case mode_dodge: f(DodgeOp{}); break;
        case mode_multiply: f(MultiplyOp{}); break;
        case mode_overlay: f(OverlayOp{}); break;
        case mode_hsv: f(HsvOp{}); break;
        default: f(CopyOp{}); break;
    }
}

}  // namespace jsfx::raster::ops
