// Entry points of the AVX2 + FMA kernel (same conventions as fft.h). Call only on processors with both.
#pragma once

namespace jsfx::platform::fft::avx2 {

void complex_transform(double* data, int n, bool inverse);
void real_transform(double* data, int n, bool inverse);

}  // namespace jsfx::platform::fft::avx2
