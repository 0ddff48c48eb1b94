// The vector kernel: AVX2 + FMA, two complex values per register.
//
// Complex transforms run radix-4 decimation-in-frequency passes (one radix-2 pass first when the size is
// an odd power of two), a twiddle-free last pass over groups of four values, then a bit-reversal, which
// leaves the result in natural order. Real transforms wrap a half-size complex transform with the
// per-bin steps of fft_real_steps.h, two bins per register.
//
// Only intrinsics and functions of internal linkage are compiled for AVX2 here (the target pragma
// starts after every include); fft.cpp calls in only when the processor reports AVX2 and FMA.
#include <immintrin.h>

#include <cstdint>

#include "platform/fft/fft_avx2.h"
#include "platform/fft/fft_real_steps.h"
#include "platform/fft/fft_tables.h"

#pragma GCC push_options
#pragma GCC target("avx2,fma")

namespace jsfx::platform::fft::avx2 {

namespace {

using detail::Complex;

inline __m256d load(const double* p) { return _mm256_loadu_pd(p); }
inline void store(double* p, __m256d v) { _mm256_storeu_pd(p, v); }
inline __m256d swap_parts(__m256d v) { return _mm256_permute_pd(v, 0b0101); }

// x * w for two complex values, w given as (re re re' re') and (im im im' im'); conj(w) when inverse.
template <bool inverse>
inline __m256d multiply(__m256d x, __m256d wr, __m256d wi) {
    const __m256d cross = _mm256_mul_pd(swap_parts(x), wi);
    return inverse ? _mm256_fmsubadd_pd(x, wr, cross) : _mm256_fmaddsub_pd(x, wr, cross);
}

// -i x forward, +i x inverse.
template <bool inverse>
inline __m256d rotate_quarter(__m256d x) {
    const __m256d sign = inverse ? _mm256_setr_pd(-0.0, 0.0, -0.0, 0.0) : _mm256_setr_pd(0.0, -0.0, 0.0, -0.0);
    return _mm256_xor_pd(swap_parts(x), sign);
}

template <bool inverse>
void radix2_pass(double* data, int n, const double* w) {
    const int half = n / 2;
    double* lo = data;
    double* hi = data + 2 * half;
    for (int j = 0; j < half; j += 2, w += 8) {
        const __m256d a = load(lo + 2 * j);
        const __m256d b = load(hi + 2 * j);
        store(lo + 2 * j, _mm256_add_pd(a, b));
        store(hi + 2 * j, multiply<inverse>(_mm256_sub_pd(a, b), load(w), load(w + 4)));
    }
}

template <bool inverse>
void radix4_pass(double* data, int n, int len, const double* table) {
    const int q = len / 4;
    for (int block = 0; block < n; block += len) {
        double* x0 = data + 2 * block;
        double* x1 = x0 + 2 * q;
        double* x2 = x1 + 2 * q;
        double* x3 = x2 + 2 * q;
        const double* w = table;
        for (int j = 0; j < 2 * q; j += 4, w += 24) {
            const __m256d v0 = load(x0 + j), v1 = load(x1 + j), v2 = load(x2 + j), v3 = load(x3 + j);
            const __m256d a = _mm256_add_pd(v0, v2);
            const __m256d b = _mm256_sub_pd(v0, v2);
            const __m256d c = _mm256_add_pd(v1, v3);
            const __m256d d = rotate_quarter<inverse>(_mm256_sub_pd(v1, v3));
            store(x0 + j, _mm256_add_pd(a, c));
            store(x1 + j, multiply<inverse>(_mm256_sub_pd(a, c), load(w + 8), load(w + 12)));
            store(x2 + j, multiply<inverse>(_mm256_add_pd(b, d), load(w), load(w + 4)));
            store(x3 + j, multiply<inverse>(_mm256_sub_pd(b, d), load(w + 16), load(w + 20)));
        }
    }
}

// The last radix-4 pass: groups of four neighbours, no twiddles.
template <bool inverse>
void radix4_last_pass(double* data, int n) {
    const __m256d sign = inverse ? _mm256_setr_pd(0.0, 0.0, -0.0, 0.0) : _mm256_setr_pd(0.0, 0.0, 0.0, -0.0);
    for (int block = 0; block < n; block += 4) {
        double* x = data + 2 * block;
        const __m256d v01 = load(x), v23 = load(x + 4);
        const __m256d s = _mm256_add_pd(v01, v23);  // (a, c)
        const __m256d t = _mm256_sub_pd(v01, v23);  // (b, d)
        const __m256d u = _mm256_permute2f128_pd(s, t, 0x20);  // (a, b)
        __m256d v = _mm256_permute2f128_pd(s, t, 0x31);        // (c, d)
        v = _mm256_xor_pd(_mm256_permute_pd(v, 0b0110), sign);  // (c, -+i d)
        const __m256d p = _mm256_add_pd(u, v);  // (z0, z2)
        const __m256d m = _mm256_sub_pd(u, v);  // (z1, z3)
        store(x, _mm256_permute2f128_pd(p, m, 0x20));
        store(x + 4, _mm256_permute2f128_pd(p, m, 0x31));
    }
}

void bit_reverse(double* data, const uint32_t* swaps, uint32_t pairs) {
    for (uint32_t i = 0; i < pairs; ++i) {
        double* a = data + 2 * swaps[2 * i];
        double* b = data + 2 * swaps[2 * i + 1];
        const __m128d va = _mm_loadu_pd(a);
        const __m128d vb = _mm_loadu_pd(b);
        _mm_storeu_pd(a, vb);
        _mm_storeu_pd(b, va);
    }
}

template <bool inverse>
void transform(double* data, int lg) {
    const detail::VectorTables& t = detail::vector_tables();
    const int n = 1 << lg;
    int len = n;
    if (lg % 2) {
        radix2_pass<inverse>(data, n, t.radix2[lg]);
        len /= 2;
    }
    for (int l = len, lgl = lg - lg % 2; l >= 8; l /= 4, lgl -= 2) radix4_pass<inverse>(data, n, l, t.radix4[lgl]);
    radix4_last_pass<inverse>(data, n);
    bit_reverse(data, t.swaps[lg], t.swap_pairs[lg]);
}

inline __m256d conj_sign() { return _mm256_setr_pd(0.0, -0.0, 0.0, -0.0); }

// Bins k, k + 1 and their mirrors m - k, m - k - 1 (held as one register in that order).
inline __m256d load_mirror(const double* z, int m, int k) {
    const __m256d v = load(z + 2 * (m - k - 1));
    return _mm256_permute2f128_pd(v, v, 0x01);
}
inline void store_mirror(double* z, int m, int k, __m256d v) {
    store(z + 2 * (m - k - 1), _mm256_permute2f128_pd(v, v, 0x01));
}

void real_forward_bins(double* z, int m, const double* w) {
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d half_alternating = _mm256_setr_pd(0.5, -0.5, 0.5, -0.5);
    for (int k = 2; k < m / 2; k += 2, w += 8) {
        const __m256d a = load(z + 2 * k);
        const __m256d b = _mm256_xor_pd(load_mirror(z, m, k), conj_sign());  // conj z[m - k]
        const __m256d even = _mm256_mul_pd(half, _mm256_add_pd(a, b));
        const __m256d odd = _mm256_mul_pd(swap_parts(_mm256_sub_pd(a, b)), half_alternating);
        const __m256d t = multiply<false>(odd, load(w), load(w + 4));
        store(z + 2 * k, _mm256_add_pd(even, t));
        store_mirror(z, m, k, _mm256_xor_pd(_mm256_sub_pd(even, t), conj_sign()));
    }
}

void real_inverse_bins(double* z, int m, const double* w) {
    const __m256d i_sign = _mm256_setr_pd(-0.0, 0.0, -0.0, 0.0);
    for (int k = 2; k < m / 2; k += 2, w += 8) {
        const __m256d a = load(z + 2 * k);
        const __m256d b = _mm256_xor_pd(load_mirror(z, m, k), conj_sign());
        const __m256d sum = _mm256_add_pd(a, b);
        const __m256d c = multiply<true>(_mm256_sub_pd(a, b), load(w), load(w + 4));
        const __m256d ic = _mm256_xor_pd(swap_parts(c), i_sign);
        store(z + 2 * k, _mm256_add_pd(sum, ic));
        store_mirror(z, m, k, _mm256_xor_pd(_mm256_sub_pd(sum, ic), conj_sign()));
    }
}

}  // namespace

void complex_transform(double* data, int n, bool inverse) {
    const int lg = detail::size_log2(n, detail::min_log2, detail::max_log2);
    if (lg < 0 || !data) return;
    if (inverse) {
        transform<true>(data, lg);
    } else {
        transform<false>(data, lg);
    }
}

void real_transform(double* data, int n, bool inverse) {
    const int lg = detail::size_log2(n, detail::min_log2 + 1, detail::max_log2);
    if (lg < 0 || !data) return;
    const detail::Tables& t = detail::tables();
    const int m = n / 2;
    const int stride = detail::root_count / n;
    Complex* z = reinterpret_cast<Complex*>(data);
    const Complex w1 = t.roots[static_cast<std::size_t>(stride)];
    const Complex wq = t.roots[static_cast<std::size_t>(m / 2 * stride)];
    if (!inverse) {
        transform<false>(data, lg - 1);
        detail::real_edge_step(z);
        detail::real_forward_step(z, m, 1, w1);
        detail::real_forward_step(z, m, m / 2, wq);
        real_forward_bins(data, m, detail::vector_tables().real[lg]);
    } else {
        detail::real_edge_step(z);
        detail::real_inverse_step(z, m, 1, w1);
        detail::real_inverse_step(z, m, m / 2, wq);
        real_inverse_bins(data, m, detail::vector_tables().real[lg]);
        transform<true>(data, lg - 1);
    }
}

}  // namespace jsfx::platform::fft::avx2

#pragma GCC pop_options
