// The argument rule of the memory, FFT, slider and MIDI built-ins: an index or count is its value plus
// 0.0001 truncated toward zero (generated code's slot access uses 0.00001 instead), NaN counts as 0 and
// the result saturates to the 32-bit signed range, so no double reaches a cast out of range.
#pragma once

#include <cstdint>

#include "runtime/int_conversions.h"

namespace jsfx {

inline constexpr double builtin_index_epsilon = 0.0001;

// `v` + 0.0001 truncated toward zero; NaN gives 0; saturated to [INT32_MIN, INT32_MAX].
inline int32_t builtin_index(double v) { return args::to_int32(v + builtin_index_epsilon); }

}  // namespace jsfx
