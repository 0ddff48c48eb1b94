// FFT and convolution built-ins: transforms in place on program memory.
//
// Layout: a complex value is two slots (real, imaginary). The kit works in natural order, so the permutes
// only check their range and leave the values as they are. After a forward real transform of N points,
// slot 0 holds the DC term, slot 1 the term at half the sample rate, and pair k (slots 2k, 2k + 1) bin k,
// k = 1 .. N/2 - 1. Forward transforms use exp(-i...), inverse ones exp(+i...), neither scales: a forward
// transform followed by its inverse multiplies by N.
//
// Every range must lie inside the memory and inside one block of 65,536 slots; anything else is refused
// and leaves memory unchanged. Nothing here allocates or locks after the kit's tables exist.
#pragma once

#include <cstdint>

#include "runtime/program.h"

namespace jsfx {

enum class FftMode : int {
    forward_complex = 0,
    inverse_complex = 1,
    forward_real = 2,
    inverse_real = 3,
    permute = 4,
    inverse_permute = 5,
};

inline constexpr uint32_t fft_block_slots = 65536;

// Carries out one transform or permute of `mode` (0..5) on `memory` (`slot_count` slots): start and size
// taken as value + 0.0001 truncated, the size rounded down to a power of two (at most 32768; at least 16
// for the transforms, 8 for the permutes). True when the range was accepted and the work done.
bool fft_dispatch(double* memory, uint32_t slot_count, int mode, double start, double size);

// Builds the kit's tables now (they are otherwise built on the first transform). Safe from any thread.
void fft_prepare();

namespace builtins {

// Each returns `start` (the argument variable).
double* fft(Program& p, double* start, double* size);
double* ifft(Program& p, double* start, double* size);
double* fft_real(Program& p, double* start, double* size);
double* ifft_real(Program& p, double* start, double* size);
double* fft_permute(Program& p, double* start, double* size);
double* fft_ipermute(Program& p, double* start, double* size);

// Multiplies dest's complex values by src's in place, for 0 < size <= 32768 cut down to an even count,
// when both 2 * size slot ranges lie inside the memory and each inside one 65,536-slot block. Returns dest.
double* convolve_c(Program& p, double* dest, double* src, double* size);

}  // namespace builtins
}  // namespace jsfx
