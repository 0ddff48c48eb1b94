// The per-bin steps that turn a half-size complex transform into a real one and back, shared by every
// kernel (the vector kernel runs them for the bins its vectors do not cover).
//
// Forward, with z the complex transform of the even/odd interleaved input and w = exp(-2 pi i k / N):
//   even = (z[k] + conj z[m-k]) / 2, odd = (z[k] - conj z[m-k]) / 2i, t = w odd,
//   X[k] = even + t, X[m-k] = conj(even - t).
// Inverse (twice the halves, so a round trip scales by N):
//   s = X[k] + conj X[m-k], c = conj(w) (X[k] - conj X[m-k]), z[k] = s + i c, z[m-k] = conj(s - i c).
// Internal linkage on purpose: each kernel's file compiles its own copy for its own instruction set.
#pragma once

#include "platform/fft/fft_tables.h"

namespace jsfx::platform::fft::detail {
namespace {

inline void real_forward_step(Complex* z, int m, int k, Complex w) {
    const Complex a = z[k];
    const Complex b = z[m - k];
    const Complex even{0.5 * (a.re + b.re), 0.5 * (a.im - b.im)};
    const Complex odd{0.5 * (a.im + b.im), -0.5 * (a.re - b.re)};
    const Complex t{odd.re * w.re - odd.im * w.im, odd.re * w.im + odd.im * w.re};
    z[k] = Complex{even.re + t.re, even.im + t.im};
    z[m - k] = Complex{even.re - t.re, t.im - even.im};
}

inline void real_inverse_step(Complex* z, int m, int k, Complex w) {
    const Complex a = z[k];
    const Complex b = z[m - k];
    const Complex sum{a.re + b.re, a.im - b.im};
    const Complex diff{a.re - b.re, a.im + b.im};
    const Complex c{diff.re * w.re + diff.im * w.im, diff.im * w.re - diff.re * w.im};
    z[k] = Complex{sum.re - c.im, sum.im + c.re};
    z[m - k] = Complex{sum.re + c.im, c.re - sum.im};
}

// Bin 0 and bin m share z[0]: forward (re + im, re - im), and the inverse is the same map.
inline void real_edge_step(Complex* z) {
    const Complex z0 = z[0];
    z[0] = Complex{z0.re + z0.im, z0.re - z0.im};
}

}  // namespace
}  // namespace jsfx::platform::fft::detail
