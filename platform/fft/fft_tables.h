// The kit's tables, built once per process and read-only afterwards.
//
// roots[t] = exp(-2 pi i t / root_count) for t in [0, root_count): every twiddle of every size is one of
// them (size L uses stride root_count / L). bitrev_swaps[lg] lists the index pairs (i, j), i < j, that a
// bit-reversal of 2^lg values exchanges.
//
// The vector kernel reads its twiddles through VectorTables: per transform length L = 2^lg, each pair of
// consecutive twiddles w, w' as two runs of four doubles (re re re' re') (im im im' im'), the layout its
// complex multiply loads without shuffles. It gets raw pointers only, so that its file instantiates no
// library template (which the linker could otherwise share with code built for other processors).
#pragma once

#include <cstdint>
#include <vector>

namespace jsfx::platform::fft::detail {

inline constexpr int min_log2 = 3;
inline constexpr int max_log2 = 15;
inline constexpr int root_count = 32768;

struct Complex {
    double re, im;
};

// The vector kernel's passes. Blocks of up to 2^cache_block_log2 values run all their passes while they
// sit in the first-level cache; larger ones take one pass and hand their parts on (depth first). Every
// block of 2^lg values starts with a pass over pass_bits(lg) bits: 2 (radix 4) above the cache block,
// whose legs lie far apart; inside it as many 3-bit passes (radix 8) as fit above length 4, the rest in
// 2-bit passes (1 bit only for 8 values). The twiddle-free length-4 pass comes last.
inline constexpr int cache_block_log2 = 10;

inline int pass_bits(int lg) {
    const int bits = lg - 2;
    if (bits <= 2) return bits;
    return bits == 4 ? 2 : 3;
}

struct Tables {
    std::vector<Complex> roots;
    std::vector<uint32_t> bitrev_swaps[max_log2 + 1];  // flattened pairs
    std::vector<double> radix8[max_log2 + 1];
    std::vector<double> radix4[max_log2 + 1];
    std::vector<double> radix2[max_log2 + 1];
    std::vector<double> real[max_log2 + 1];
};

const Tables& tables();

struct VectorTables {
    const Complex* roots;  // Tables::roots
    // Only for the lengths L whose passes take that radix (pass_bits), w = exp(-2 pi i / L):
    // radix 8: for each pair of j < L/8, w^j .. w^7j: 56 doubles;
    // radix 4: for each pair of j < L/4, w^j, w^2j and w^3j: 24 doubles;
    // radix 2: for each pair of j < L/2, w^j: 8 doubles.
    const double* radix8[max_log2 + 1];
    const double* radix4[max_log2 + 1];
    const double* radix2[max_log2 + 1];
    // N = 2^lg >= 16: for each pair k, k + 1 with k = 2, 4, .. < N/4, exp(-2 pi i k / N): 8 doubles.
    const double* real[max_log2 + 1];
    const uint32_t* swaps[max_log2 + 1];  // bitrev_swaps
    uint32_t swap_pairs[max_log2 + 1];
};

const VectorTables& vector_tables();

// log2(n) when n is a power of two in [2^lo, 2^hi], else -1.
inline int size_log2(int n, int lo, int hi) {
    if (n <= 0 || (n & (n - 1)) != 0) return -1;
    int lg = 0;
    while ((1 << lg) < n) ++lg;
    return lg >= lo && lg <= hi ? lg : -1;
}

}  // namespace jsfx::platform::fft::detail
