// The kit's tables, built once per process and read-only afterwards.
//
// roots[t] = exp(-2 pi i t / root_count) for t in [0, root_count): every twiddle of every size is one of
// them (size L uses stride root_count / L). bitrev_swaps[lg] lists the index pairs (i, j), i < j, that a
// bit-reversal of 2^lg values exchanges.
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

struct Tables {
    std::vector<Complex> roots;
    std::vector<uint32_t> bitrev_swaps[max_log2 + 1];  // flattened pairs
};

const Tables& tables();

// log2(n) when n is a power of two in [2^lo, 2^hi], else -1.
inline int size_log2(int n, int lo, int hi) {
    if (n <= 0 || (n & (n - 1)) != 0) return -1;
    int lg = 0;
    while ((1 << lg) < n) ++lg;
    return lg >= lo && lg <= hi ? lg : -1;
}

}  // namespace jsfx::platform::fft::detail
