/*
 * Sets two bits in the calling thread's control register, then writes back the whole saved word,
 * undoing changes made in between.
 */
#include "platform/float_mode.h"

#include <xmmintrin.h>

namespace jsfx::platform {

namespace {
constexpr uint32_t flush_to_zero_and_denormals_are_zero = 0x8040;
}

DenormalsOff::DenormalsOff() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | flush_to_zero_and_denormals_are_zero); }

DenormalsOff::~DenormalsOff() { _mm_setcsr(saved_); }

}  // namespace jsfx::platform
