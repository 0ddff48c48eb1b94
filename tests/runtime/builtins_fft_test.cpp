// The FFT built-ins on program memory: accepted sizes and ranges, the refusals, the layout the engines
// and the tuner read, and the complex multiply.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "builtins_test_program.h"
#include "runtime/builtins_fft.h"

namespace {

using builtins_test::TestProgram;
namespace b = jsfx::builtins;

class FftBuiltins : public ::testing::Test {
protected:
    static constexpr uint32_t slots = 3 * 65536;
    TestProgram p{slots};
    std::vector<double> pattern = make_pattern();

    static std::vector<double> make_pattern() {
        std::vector<double> v(slots);
        for (uint32_t i = 0; i < slots; ++i) v[i] = std::sin(0.37 * i) + 0.25 * std::cos(1.91 * i);
        return v;
    }
    void fill() { std::copy(pattern.begin(), pattern.end(), p.memory); }
    // The first and one-past-last slots that differ from the filled pattern ({0, 0} when none).
    std::pair<uint32_t, uint32_t> changed_range() const {
        uint32_t first = 0, last = 0;
        bool any = false;
        for (uint32_t i = 0; i < slots; ++i) {
            if (p.memory[i] != pattern[i]) {
                if (!any) first = i;
                any = true;
                last = i + 1;
            }
        }
        return {first, last};
    }
};

TEST_F(FftBuiltins, AcceptedAndRefusedRanges) {
    constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int mode;
        double start, size;
        bool done;
        uint32_t first, last;  // the slots expected to change (a transform changes every one of them)
    };
    const Case cases[] = {
        {2, 0, 1024, true, 0, 1024},
        {2, 65000, 1024, false, 0, 0},          // would cross the block boundary at 65536
        {2, 65536, 1024, true, 65536, 66560},
        {0, 0, 32768, true, 0, 65536},          // all of the first block
        {0, 1, 32768, false, 0, 0},
        {0, 0, 8, false, 0, 0},                 // transforms need 16
        {2, 0, 8, false, 0, 0},
        {4, 0, 8, true, 0, 0},                  // permutes need 8; natural order leaves values alone
        {4, 0, 4, false, 0, 0},
        {2, 0, 1000, true, 0, 512},             // rounded down to a power of two
        {0, 0, 40000, true, 0, 65536},          // at most 32768
        {3, 131072 + 40, 16, true, 131072 + 40, 131072 + 56},
        {2, 3, 4096, true, 3, 4099},            // an odd start: the data is not vector-aligned
        {1, 65536 - 4099, 2048, true, 65536 - 4099, 65536 - 3},
        {1, 0, 1.9999, false, 0, 0},
        {1, 0, 15.9999, true, 0, 32},           // 15.9999 + 0.0001 is 16
        {2, -2, 64, false, 0, 0},               // negative start (-2 counts as -1)
        {2, -0.5, 64, true, 0, 64},             // -0.5 + 0.0001 truncates to 0
        {2, slots - 512, 1024, false, 0, 0},    // past the memory's end
        {0, nan_value, 16, true, 0, 32},        // NaN is 0
        {0, 0, nan_value, false, 0, 0},
        {0, 1e300, 16, false, 0, 0},
        {6, 0, 16, false, 0, 0},                // no such mode
        {-1, 0, 16, false, 0, 0},
    };
    for (const Case& c : cases) {
        fill();
        EXPECT_EQ(jsfx::fft_dispatch(p.memory, p.memory_slots, c.mode, c.start, c.size), c.done)
            << c.mode << " " << c.start << " " << c.size;
        const auto [first, last] = changed_range();
        EXPECT_EQ(first, c.first) << c.mode << " " << c.start << " " << c.size;
        EXPECT_EQ(last, c.last) << c.mode << " " << c.start << " " << c.size;
    }
}

TEST_F(FftBuiltins, BuiltinsReturnTheirStartArgument) {
    double start = 0, size = 64, bad = -5;
    EXPECT_EQ(b::fft(p, &start, &size), &start);
    EXPECT_EQ(b::ifft(p, &start, &size), &start);
    EXPECT_EQ(b::fft_real(p, &start, &size), &start);
    EXPECT_EQ(b::ifft_real(p, &start, &size), &start);
    EXPECT_EQ(b::fft_permute(p, &start, &size), &start);
    EXPECT_EQ(b::fft_ipermute(p, &bad, &size), &bad);
    double src = 200;
    EXPECT_EQ(b::convolve_c(p, &start, &src, &size), &start);
}

TEST_F(FftBuiltins, ProbesOfTheEngineSeeANegativeSineAndAScaleOfN) {
    // The engines' init: a sine of four cycles, then an impulse round trip.
    const int n = 8192;
    for (int i = 0; i < n; ++i) p.memory[65536 + i] = std::sin(i / static_cast<double>(n) * 4 * 2 * std::numbers::pi);
    double fb = 65536, size = n, half = n / 2;
    b::fft_real(p, &fb, &size);
    b::fft_permute(p, &fb, &half);
    EXPECT_LT(p.memory[65536 + 9], -n / 4.0);  // the imaginary part of bin 4

    for (int i = 0; i < n; ++i) p.memory[65536 + i] = 0;
    p.memory[65536] = 1;
    b::fft_real(p, &fb, &size);
    b::fft_permute(p, &fb, &half);
    b::fft_ipermute(p, &fb, &half);
    b::ifft_real(p, &fb, &size);
    EXPECT_NEAR(p.memory[65536], n, 1e-9);
    for (int i = 1; i < n; ++i) ASSERT_NEAR(p.memory[65536 + i], 0.0, 1e-9) << i;
}

TEST_F(FftBuiltins, UnpermutedRealSpectrumHasDcAndNyquistFirstThenOneBinPerPair) {
    // The tuner's autocorrelation works on the unpermuted layout: power per pair, then the inverse.
    const int n = 2048;
    std::vector<double> x(n, 0.0);
    for (int i = 0; i < 1024; ++i) x[i] = std::sin(2 * std::numbers::pi * i / 37.0) + 0.3;
    for (int i = 0; i < n; ++i) p.memory[i] = x[i];
    double start = 0, size = n;
    b::fft_real(p, &start, &size);
    double dc = 0, nyquist = 0;
    for (int i = 0; i < n; ++i) {
        dc += x[i];
        nyquist += (i % 2 ? -1 : 1) * x[i];
    }
    EXPECT_NEAR(p.memory[0], dc, 1e-9);
    EXPECT_NEAR(p.memory[1], nyquist, 1e-9);
    p.memory[0] *= p.memory[0];
    p.memory[1] *= p.memory[1];
    for (int j = 1; j < n / 2; ++j) {
        p.memory[2 * j] = p.memory[2 * j] * p.memory[2 * j] + p.memory[2 * j + 1] * p.memory[2 * j + 1];
        p.memory[2 * j + 1] = 0;
    }
    b::ifft_real(p, &start, &size);
    for (const int lag : {0, 1, 37, 300, 1023}) {
        double r = 0;  // the zero padding to 2048 makes the circular correlation a linear one
        for (int i = 0; i + lag < n; ++i) r += x[i] * x[i + lag];
        EXPECT_NEAR(p.memory[lag], n * r, 1e-7 * n * 1024) << lag;
    }
}

TEST_F(FftBuiltins, PermutesRoundTripAndCheckTheirRange) {
    fill();
    double start = 100, size = 256;
    b::fft_permute(p, &start, &size);
    b::fft_ipermute(p, &start, &size);
    EXPECT_EQ(changed_range(), std::make_pair(0u, 0u));
    EXPECT_FALSE(jsfx::fft_dispatch(p.memory, p.memory_slots, 4, 65536 - 8, 8));  // 16 slots across the line
    EXPECT_TRUE(jsfx::fft_dispatch(p.memory, p.memory_slots, 5, 65536 - 16, 8));
}

TEST_F(FftBuiltins, ConvolveMultipliesAnEvenCountOfComplexValues) {
    fill();
    std::vector<double> expected(p.memory, p.memory + 14);
    for (int i = 0; i < 6; ++i) {
        const double ar = p.memory[2 * i], ai = p.memory[2 * i + 1];
        const double br = p.memory[100 + 2 * i], bi = p.memory[101 + 2 * i];
        expected[2 * i] = ar * br - ai * bi;
        expected[2 * i + 1] = ar * bi + ai * br;
    }
    double dest = 0, src = 100, size = 7;
    EXPECT_EQ(b::convolve_c(p, &dest, &src, &size), &dest);
    for (int i = 0; i < 14; ++i) EXPECT_DOUBLE_EQ(p.memory[i], expected[i]) << i;
    EXPECT_EQ(changed_range(), std::make_pair(0u, 12u));

    struct Refusal {
        double dest, src, size;
    };
    for (const Refusal r : {Refusal{0, 100, 0}, Refusal{0, 100, 32770}, Refusal{-2, 100, 4}, Refusal{0, -2, 4},
                            Refusal{65530, 0, 4}, Refusal{0, 65530, 4}, Refusal{slots - 4, 0, 4},
                            Refusal{0, 100, 1}}) {
        fill();
        double d = r.dest, s = r.src, n = r.size;
        b::convolve_c(p, &d, &s, &n);
        EXPECT_EQ(changed_range(), std::make_pair(0u, 0u)) << r.dest << " " << r.src << " " << r.size;
    }
    fill();
    dest = 0;
    src = 65536;
    size = 32768;  // the largest: a whole block each
    b::convolve_c(p, &dest, &src, &size);
    EXPECT_EQ(changed_range().second, 65536u);
}

}  // namespace
