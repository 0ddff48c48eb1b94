// Conversions of string, file and preset built-in arguments from double to integers (the memory
// built-ins' index rule is builtin_index in runtime/builtin_args.h).
//
// Every conversion checks the range before the cast, so NaN and infinities never reach one: NaN gives
// 0 and values past the target's range saturate.
#pragma once

#include <cmath>
#include <cstdint>

namespace jsfx::args {

// x truncated toward zero to a 32-bit integer; NaN is 0, values beyond the range saturate.
inline int32_t to_int32(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(x);
}

// x truncated toward zero to a 64-bit integer; NaN is 0, values beyond +-2^62 saturate there (far past
// every index, and safe to add small counts to).
inline int64_t to_int64(double x) {
    constexpr double limit = 4611686018427387904.0;  // 2^62
    if (std::isnan(x)) return 0;
    if (x >= limit) return INT64_C(4611686018427387904);
    if (x <= -limit) return -INT64_C(4611686018427387904);
    return static_cast<int64_t>(x);
}

// A non-negative index by the built-ins' rule: x + `epsilon` truncated; NaN and values not above 0 give
// 0, values from 2^32 - 1 up give 2^32 - 1 (past every valid index).
inline uint64_t index_arg(double x, double epsilon) {
    const double i = x + epsilon;
    if (!(i > 0.0)) return 0;
    if (i >= 4294967295.0) return 4294967295u;
    return static_cast<uint64_t>(i);
}

}  // namespace jsfx::args
