// Range-checked conversions of script values (doubles) to the integers the drawing code works with.
//
// Invariant: no NaN, infinity or out-of-range double ever reaches a cast.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>

#include "runtime/int_conversions.h"

namespace jsfx::gfxconv {

// Pixel coordinates and sizes are limited to +-1e9: far outside any bitmap, and sums and differences of
// two of them still fit an int32.
constexpr double coord_limit = 1e9;
constexpr int32_t coord_limit_i = 1000000000;

// floor(v) limited to +-1e9; NaN gives -1e9 (so a NaN size is never positive and a NaN position is off
// every bitmap).
inline int32_t floor_coord(double v) {
    if (!(v > -coord_limit)) return -coord_limit_i;
    if (v >= coord_limit) return coord_limit_i;
    return static_cast<int32_t>(std::floor(v));
}

// v truncated toward zero, limited as floor_coord.
inline int32_t trunc_coord(double v) {
    if (!(v > -coord_limit)) return -coord_limit_i;
    if (v >= coord_limit) return coord_limit_i;
    return static_cast<int32_t>(v);
}

// v truncated toward zero to an int32 the way the processor's conversion instruction does it: NaN and
// values outside the int32 range give INT32_MIN.
inline int32_t trunc_i32_or_min(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// v truncated toward zero to an int32; NaN gives 0, values beyond the range saturate.
inline int32_t trunc_i32_sat(double v) { return args::to_int32(v); }

// A value on the 0..1 scale as a byte: v * 255 truncated, clamped to 0..255; NaN and values outside the
// int32 range give 0.
inline uint32_t unit_to_byte(double v) {
    const int32_t i = trunc_i32_or_min(v * 255.0);
    return i < 0 ? 0u : i > 255 ? 255u : static_cast<uint32_t>(i);
}

// The image slot named by v (truncated toward zero), or -1 when v names no slot (negative, NaN, > 1023).
inline int image_slot(double v) {
    if (!(v >= 0.0 && v < 1024.0)) return -1;
    return static_cast<int>(v);
}

}  // namespace jsfx::gfxconv
