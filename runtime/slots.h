// The conventions every line of generated code follows: memory slots, truth and equality, loop counts,
// integer operators and the store filter.
//
// These run millions of times a second in the audio sections, so each is a few inline instructions; no
// double ever reaches an integer conversion before its range is checked (NaN and infinities included).
#pragma once

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "runtime/program.h"

namespace jsfx::script {

constexpr double slot_epsilon = 0.00001;      // added to a memory index before truncation
constexpr double truth_epsilon = 0.00001;     // magnitude from which a value is true
constexpr int32_t max_loop_passes = 1048576;  // every loop stops after this many passes

// The slot index of x by the generated-code rule: x + 1e-5 truncated; not above 0 (NaN too) is 0;
// 2^32 - 1 or more, or at or past `slots`, is `slots` (the caller maps it to the spare slot).
inline uint32_t slot_index(double x, uint32_t slots, double epsilon = slot_epsilon) {
    const double i = x + epsilon;
    if (!(i > 0.0)) return 0;
    if (i >= 4294967295.0) return slots;
    const uint32_t s = static_cast<uint32_t>(i);
    return s < slots ? s : slots;
}

// Memory slot x of the program (the spare slot when out of range): the same rule as slot_index, with
// the range tests folded into two comparisons.
inline double& mem(Program& p, double x) {
    const double i = x + slot_epsilon;
    if (i > 0.0 && i < static_cast<double>(p.memory_slots)) return p.memory[static_cast<uint32_t>(i)];
    return i > 0.0 ? p.dummy : p.memory[0];  // NaN and negatives reach slot 0
}

// Memory slot x by the built-ins' rule (x + 0.0001 truncated).
inline double& mem_builtin(Program& p, double x) {
    const uint32_t s = slot_index(x, p.memory_slots, 0.0001);
    return s < p.memory_slots ? p.memory[s] : p.dummy;
}

inline bool truth(double v) { return std::fabs(v) >= truth_epsilon; }
inline double as_bool(bool b) { return b ? 1.0 : 0.0; }
// a == b within 1e-5; a NaN on either side is neither equal nor unequal.
inline bool eq(double a, double b) { return std::fabs(a - b) < truth_epsilon; }
inline bool ne(double a, double b) { return std::fabs(a - b) >= truth_epsilon; }

// The number of passes of a counted loop of count c.
inline int32_t loop_count(double c) {
    if (!(c > 0.0)) return 0;  // NaN, zero and negatives
    if (c >= 2147483647.0) return max_loop_passes;
    const int32_t n = static_cast<int32_t>(c);
    return n < max_loop_passes ? n : max_loop_passes;
}

// The magnitude of v truncated to an unsigned 64-bit integer (2^64 and above saturate, NaN is 0).
// Values below 2^63 take the signed conversions, which are single instructions on x86-64.
inline uint64_t to_u64(double v) {
    const double a = std::fabs(v);
    if (!(a >= 1.0)) return 0;
    if (a < 9223372036854775808.0) return static_cast<uint64_t>(static_cast<int64_t>(a));
    if (a >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<uint64_t>(a);
}
inline double from_u64(uint64_t v) {
    return v < (uint64_t{1} << 63) ? static_cast<double>(static_cast<int64_t>(v)) : static_cast<double>(v);
}

inline double imod(double a, double b) {
    const uint64_t d = to_u64(b);
    return d == 0 ? 0.0 : from_u64(to_u64(a) % d);
}
inline double iand(double a, double b) { return from_u64(to_u64(a) & to_u64(b)); }
inline double ior(double a, double b) { return from_u64(to_u64(a) | to_u64(b)); }

// Ring-buffer wrap: whole-number position `pos` AND (size - 1), for power-of-two sizes.
inline double wrap(double pos, double size_mask) { return iand(pos, size_mask); }

// The store filter: tiny (below 2^-1021, zero included), infinite and NaN values store as 0.
inline double store(double v) {
    const double a = std::fabs(v);
    return (a >= 0x1p-1021 && a <= DBL_MAX) ? v : 0.0;
}

// A double that the audio sections and the draw section both touch, read and written whole.
inline double load_shared(const double& v) {
    return std::atomic_ref<double>(const_cast<double&>(v)).load(std::memory_order_relaxed);
}
inline void store_shared(double& v, double x) { std::atomic_ref<double>(v).store(x, std::memory_order_relaxed); }

}  // namespace jsfx::script
