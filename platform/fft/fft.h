// Our FFT kit: in-place complex and real transforms of power-of-two sizes in natural order.
//
// Conventions (the same for every kernel):
// - A complex value is two doubles (real, imaginary).
// - Forward transforms use exp(-2 pi i k n / N), inverse ones exp(+2 pi i k n / N); neither scales, so a
//   forward transform followed by the inverse multiplies by N.
// - A real transform of N points packs its N/2 + 1 bins into the N doubles: [0] the DC term, [1] the term
//   at N/2 (both real), then bin k's real and imaginary parts at [2k], [2k + 1], k = 1 .. N/2 - 1. The
//   inverse takes the same packing.
// - Sizes: complex 8 .. 32768 values, real 16 .. 32768 points; other sizes do nothing.
//
// Threads: the twiddle and reordering tables are built once per process (on load, or on first use from
// whichever thread comes first; that build is guarded). After that no call allocates, locks or makes a
// system call, and any number of threads may transform their own buffers at once.
#pragma once

namespace jsfx::platform::fft {

inline constexpr int min_complex_size = 8;
inline constexpr int max_complex_size = 32768;
inline constexpr int min_real_size = 16;
inline constexpr int max_real_size = 32768;

// Builds the tables if they are not built yet.
void prepare();

// In-place complex transform of `n` values (2n doubles at `data`).
void complex_transform(double* data, int n, bool inverse);

// In-place real transform of `n` points (n doubles at `data`), packed as above.
void real_transform(double* data, int n, bool inverse);

// dest[i] = dest[i] * src[i] for `count` complex values (count even). dest and src may be the same.
void complex_multiply(double* dest, const double* src, int count);

// The name of the kernel in use ("avx2" or "scalar").
const char* kernel_name();

// The plain scalar kernel: same conventions, no vector code. Tests hold the fast kernel against it.
namespace reference {
void complex_transform(double* data, int n, bool inverse);
void real_transform(double* data, int n, bool inverse);
}  // namespace reference

}  // namespace jsfx::platform::fft
