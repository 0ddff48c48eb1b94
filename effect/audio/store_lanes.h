// The store filter of generated code on two doubles at once, for the engine's vector kernels.
//
// Same result as jsfx::script::store lane by lane: magnitudes below 2^-1021 (zero included), infinities
// and NaN become +0, every other value passes unchanged.
#pragma once

#include <emmintrin.h>

#include <cfloat>

namespace tolvanek {

inline __m128d store_lanes(__m128d v) {
    const __m128d a = _mm_andnot_pd(_mm_set1_pd(-0.0), v);
    const __m128d kept = _mm_and_pd(_mm_cmpge_pd(a, _mm_set1_pd(0x1p-1021)), _mm_cmple_pd(a, _mm_set1_pd(DBL_MAX)));
    return _mm_and_pd(v, kept);
}

}  // namespace tolvanek
