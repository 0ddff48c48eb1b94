// The vector kernel: AVX2 + FMA, two complex values per register.
//
// Complex transforms run decimation-in-frequency passes of radix 8, 4 or 2 (detail::pass_bits), depth
// first so that blocks of the cache block's size finish in the first-level cache, then the
// twiddle-free length-4 pass fused with a tiled bit-reversal, which leaves the result in natural order.
// Real transforms wrap a half-size complex transform with the per-bin steps of fft_real_steps.h, two
// bins per register.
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
void radix2_pass(double* data, int n, int len, const double* table) {
    const int half = len / 2;
    for (int block = 0; block < n; block += len) {
        double* lo = data + 2 * block;
        double* hi = lo + 2 * half;
        const double* w = table;
        for (int j = 0; j < 2 * half; j += 4, w += 8) {
            const __m256d a = load(lo + j);
            const __m256d b = load(hi + j);
            store(lo + j, _mm256_add_pd(a, b));
            store(hi + j, multiply<inverse>(_mm256_sub_pd(a, b), load(w), load(w + 4)));
        }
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

// x * exp(-+i pi / 4) and x * exp(-+3 i pi / 4) (forward / inverse), for the radix-8 butterfly.
template <bool inverse>
inline __m256d eighth_turn(__m256d x) {
    const __m256d r = _mm256_set1_pd(0.70710678118654752440);
    const __m256d s = _mm256_xor_pd(swap_parts(x), _mm256_setr_pd(0.0, -0.0, 0.0, -0.0));  // (im, -re)
    return _mm256_mul_pd(r, inverse ? _mm256_sub_pd(x, s) : _mm256_add_pd(x, s));
}
template <bool inverse>
inline __m256d three_eighths_turn(__m256d x) {
    const __m256d r = _mm256_set1_pd(0.70710678118654752440);
    const __m256d s = _mm256_xor_pd(swap_parts(x), _mm256_setr_pd(0.0, -0.0, 0.0, -0.0));
    return inverse ? _mm256_mul_pd(_mm256_set1_pd(-0.70710678118654752440), _mm256_add_pd(x, s))
                   : _mm256_mul_pd(r, _mm256_sub_pd(s, x));
}

// Three radix-2 levels at once: output p of the 8 legs is the 8-point transform's term rev3(p), times
// w^(j rev3(p)).
template <bool inverse>
void radix8_pass(double* data, int n, int len, const double* table) {
    const int q = len / 8;
    for (int block = 0; block < n; block += len) {
        double* x = data + 2 * block;
        const double* w = table;
        for (int j = 0; j < 2 * q; j += 4, w += 56) {
            double* at = x + j;
            const int step = 2 * q;
            const __m256d v0 = load(at), v1 = load(at + step), v2 = load(at + 2 * step), v3 = load(at + 3 * step);
            const __m256d v4 = load(at + 4 * step), v5 = load(at + 5 * step), v6 = load(at + 6 * step),
                          v7 = load(at + 7 * step);
            const __m256d a0 = _mm256_add_pd(v0, v4), a1 = _mm256_add_pd(v1, v5);
            const __m256d a2 = _mm256_add_pd(v2, v6), a3 = _mm256_add_pd(v3, v7);
            const __m256d b0 = _mm256_sub_pd(v0, v4);
            const __m256d b1 = eighth_turn<inverse>(_mm256_sub_pd(v1, v5));
            const __m256d b2 = rotate_quarter<inverse>(_mm256_sub_pd(v2, v6));
            const __m256d b3 = three_eighths_turn<inverse>(_mm256_sub_pd(v3, v7));
            {
                const __m256d s0 = _mm256_add_pd(a0, a2), s1 = _mm256_sub_pd(a0, a2);
                const __m256d t0 = _mm256_add_pd(a1, a3), t1 = rotate_quarter<inverse>(_mm256_sub_pd(a1, a3));
                store(at, _mm256_add_pd(s0, t0));                                                      // term 0
                store(at + step, multiply<inverse>(_mm256_sub_pd(s0, t0), load(w + 24), load(w + 28)));      // 4
                store(at + 2 * step, multiply<inverse>(_mm256_add_pd(s1, t1), load(w + 8), load(w + 12)));   // 2
                store(at + 3 * step, multiply<inverse>(_mm256_sub_pd(s1, t1), load(w + 40), load(w + 44)));  // 6
            }
            {
                const __m256d s0 = _mm256_add_pd(b0, b2), s1 = _mm256_sub_pd(b0, b2);
                const __m256d t0 = _mm256_add_pd(b1, b3), t1 = rotate_quarter<inverse>(_mm256_sub_pd(b1, b3));
                store(at + 4 * step, multiply<inverse>(_mm256_add_pd(s0, t0), load(w), load(w + 4)));        // 1
                store(at + 5 * step, multiply<inverse>(_mm256_sub_pd(s0, t0), load(w + 32), load(w + 36)));  // 5
                store(at + 6 * step, multiply<inverse>(_mm256_add_pd(s1, t1), load(w + 16), load(w + 20)));  // 3
                store(at + 7 * step, multiply<inverse>(_mm256_sub_pd(s1, t1), load(w + 48), load(w + 52)));  // 7
            }
        }
    }
}

// The twiddle-free 4-point transform of the neighbours (v01, v23), in the order the passes leave it.
template <bool inverse>
inline void four_point(__m256d& v01, __m256d& v23) {
    const __m256d sign = inverse ? _mm256_setr_pd(0.0, 0.0, -0.0, 0.0) : _mm256_setr_pd(0.0, 0.0, 0.0, -0.0);
    const __m256d s = _mm256_add_pd(v01, v23);  // (a, c)
    const __m256d t = _mm256_sub_pd(v01, v23);  // (b, d)
    const __m256d u = _mm256_permute2f128_pd(s, t, 0x20);  // (a, b)
    __m256d v = _mm256_permute2f128_pd(s, t, 0x31);        // (c, d)
    v = _mm256_xor_pd(_mm256_permute_pd(v, 0b0110), sign);  // (c, -+i d)
    const __m256d p = _mm256_add_pd(u, v);  // (z0, z2)
    const __m256d m = _mm256_sub_pd(u, v);  // (z1, z3)
    v01 = _mm256_permute2f128_pd(p, m, 0x20);
    v23 = _mm256_permute2f128_pd(p, m, 0x31);
}

// The last radix-4 pass on its own: groups of four neighbours.
template <bool inverse>
void radix4_last_pass(double* data, int n) {
    for (int block = 0; block < n; block += 4) {
        double* x = data + 2 * block;
        __m256d v01 = load(x), v23 = load(x + 4);
        four_point<inverse>(v01, v23);
        store(x, v01);
        store(x + 4, v23);
    }
}

// The lowest `bits` bits of v in reverse order.
inline uint32_t reverse_bits(uint32_t v, int bits) {
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0f0f0f0fu) | ((v & 0x0f0f0f0fu) << 4);
    v = ((v >> 8) & 0x00ff00ffu) | ((v & 0x00ff00ffu) << 8);
    v = (v >> 16) | (v << 16);
    return bits ? v >> (32 - bits) : 0;
}

inline void move_value(double* to, const double* from) { _mm_storeu_pd(to, _mm_loadu_pd(from)); }

// The last radix-4 pass fused with the bit-reversal, in tiles. An index is (a, b, c) with `tile_bits`
// high bits a, m middle bits b and `tile_bits` low bits c; its image is (rev c, rev b, rev a). So the
// values with middle part b (2^k rows of 2^k neighbours) all land among those with middle part rev b:
// both tiles are read out (each row takes its 4-point transforms on the way), then written back
// transposed. Rows are runs of neighbours, so the whole step stays in cache.
constexpr int tile_bits = 3;
constexpr uint32_t tile = 1u << tile_bits;

template <bool inverse>
void last_pass_and_bit_reverse(double* data, int lg) {
    const int middle_bits = lg - 2 * tile_bits;
    const int row_shift = tile_bits + middle_bits;
    alignas(32) double first[2 * tile * tile];
    alignas(32) double second[2 * tile * tile];
    uint32_t rev_tile[tile];
    for (uint32_t i = 0; i < tile; ++i) rev_tile[i] = reverse_bits(i, tile_bits);
    auto copy_out = [&](uint32_t mid, double* buffer) {
        for (uint32_t a = 0; a < tile; ++a) {
            const double* row = data + 2 * ((a << row_shift) | (mid << tile_bits));
            double* out = buffer + 2 * tile * a;
            for (uint32_t v = 0; v < 2 * tile; v += 8) {
                __m256d v01 = load(row + v), v23 = load(row + v + 4);
                four_point<inverse>(v01, v23);
                store(out + v, v01);
                store(out + v + 4, v23);
            }
        }
    };
    // Row r of tile `mid` receives at column col the buffer's value (a = rev col, c = rev r).
    auto write_back = [&](uint32_t mid, const double* buffer) {
        for (uint32_t r = 0; r < tile; ++r) {
            double* row = data + 2 * ((r << row_shift) | (mid << tile_bits));
            const double* column = buffer + 2 * rev_tile[r];
            for (uint32_t col = 0; col < tile; col += 2) {
                const __m128d lo = _mm_load_pd(column + 2 * tile * rev_tile[col]);
                const __m128d hi = _mm_load_pd(column + 2 * tile * rev_tile[col + 1]);
                store(row + 2 * col, _mm256_insertf128_pd(_mm256_castpd128_pd256(lo), hi, 1));
            }
        }
    };
    for (uint32_t b = 0; b < (1u << middle_bits); ++b) {
        const uint32_t rb = reverse_bits(b, middle_bits);
        if (rb < b) continue;
        copy_out(b, first);
        if (rb == b) {
            write_back(b, first);
        } else {
            copy_out(rb, second);
            write_back(rb, first);
            write_back(b, second);
        }
    }
}

// Small sizes: the swap list.
void bit_reverse(double* data, int lg, const detail::VectorTables& t) {
    const uint32_t* swaps = t.swaps[lg];
    for (uint32_t i = 0; i < t.swap_pairs[lg]; ++i) {
        double* a = data + 2 * swaps[2 * i];
        double* b = data + 2 * swaps[2 * i + 1];
        const __m128d va = _mm_loadu_pd(a);
        move_value(a, b);
        _mm_storeu_pd(b, va);
    }
}

// One pass of `bits` bits at length 2^lg_len over n values.
template <bool inverse>
void pass(double* data, int n, int lg_len, int bits, const detail::VectorTables& t) {
    const int len = 1 << lg_len;
    if (bits == 3) {
        radix8_pass<inverse>(data, n, len, t.radix8[lg_len]);
    } else if (bits == 2) {
        radix4_pass<inverse>(data, n, len, t.radix4[lg_len]);
    } else {
        radix2_pass<inverse>(data, n, len, t.radix2[lg_len]);
    }
}

// Every pass of one block of 2^lg_len values down to length 8 (the length-4 pass is the caller's), in
// the order of detail::pass_bits.
template <bool inverse>
void block_passes(double* data, int lg_len, const detail::VectorTables& t) {
    const int len = 1 << lg_len;
    if (lg_len > detail::cache_block_log2) {
        const int bits = detail::pass_bits(lg_len);
        pass<inverse>(data, len, lg_len, bits, t);
        const int part = len >> bits;
        for (int i = 0; i < (1 << bits); ++i) block_passes<inverse>(data + 2 * i * part, lg_len - bits, t);
        return;
    }
    for (int lgl = lg_len; lgl > 2;) {
        const int bits = detail::pass_bits(lgl);
        pass<inverse>(data, len, lgl, bits, t);
        lgl -= bits;
    }
}

template <bool inverse>
void transform(double* data, int lg) {
    const detail::VectorTables& t = detail::vector_tables();
    block_passes<inverse>(data, lg, t);
    if (lg >= 2 * tile_bits) {
        last_pass_and_bit_reverse<inverse>(data, lg);
    } else {
        radix4_last_pass<inverse>(data, 1 << lg);
        bit_reverse(data, lg, t);
    }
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
    const detail::VectorTables& t = detail::vector_tables();
    const int m = n / 2;
    const int stride = detail::root_count / n;
    Complex* z = reinterpret_cast<Complex*>(data);
    const Complex w1 = t.roots[stride];
    const Complex wq = t.roots[m / 2 * stride];
    if (!inverse) {
        transform<false>(data, lg - 1);
        detail::real_edge_step(z);
        detail::real_forward_step(z, m, 1, w1);
        detail::real_forward_step(z, m, m / 2, wq);
        real_forward_bins(data, m, t.real[lg]);
    } else {
        detail::real_edge_step(z);
        detail::real_inverse_step(z, m, 1, w1);
        detail::real_inverse_step(z, m, m / 2, wq);
        real_inverse_bins(data, m, t.real[lg]);
        transform<true>(data, lg - 1);
    }
}

}  // namespace jsfx::platform::fft::avx2

#pragma GCC pop_options
