// The FFT kit against a naive DFT and the vector kernel against the scalar reference, at every size.
// On failure the offending bins are printed with the expected and measured values.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "platform/fft/fft.h"

namespace {

namespace fft = jsfx::platform::fft;
using cplx = std::complex<long double>;

// The seed fixes the generator's sequence, so a failing bin can be reproduced by running the test
// again. The values lie in [-1, 1), the range that the bound in tolerance() is stated for.
std::vector<double> random_signal(std::size_t count, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> v(count);
    for (double& x : v) x = dist(gen);
    return v;
}

// exp(+2 pi i t / n) for t in [0, n), in long double.
std::vector<cplx> unit_roots(int n) {
    std::vector<cplx> roots(static_cast<std::size_t>(n));
    for (int t = 0; t < n; ++t) {
        const long double a = 2.0L * std::numbers::pi_v<long double> * t / n;
        roots[t] = cplx(std::cos(a), std::sin(a));
    }
    return roots;
}

// Bin k of the DFT of n values (sign -1 forward, +1 inverse), in long double.
cplx dft_bin(const std::vector<double>& x, int n, int k, int sign, bool real_input) {
    // The tests ask for many bins of one size in a row, so the root table is built once per size
    // and kept until n changes. Starting at 0 makes the first call with a real size build it.
    static thread_local int cached_n = 0;
    static thread_local std::vector<cplx> roots;
    if (cached_n != n) {
        roots = unit_roots(n);
        cached_n = n;
    }
    cplx sum = 0;
    for (int j = 0; j < n; ++j) {
        // The root table covers one turn only, and exp(2 pi i t / n) repeats every n steps, so the
        // product is reduced modulo n. With n = 16, k = 5 and j = 7 the product 35 becomes 3. The
        // reduction is exact, so large angles cost no precision.
        const int phase = static_cast<int>((static_cast<long long>(k) * j) % n);
        const cplx w = sign > 0 ? roots[phase] : std::conj(roots[phase]);
        // Complex input is interleaved, real part then imaginary part, and needs 2n doubles; real
        // input needs only n.
        const cplx v = real_input ? cplx(x[j], 0) : cplx(x[2 * j], x[2 * j + 1]);
        sum += v * w;
    }
    return sum;
}

// The bins to check: all of them up to 256, else both ends and a spread in between.
std::vector<int> bins_to_check(int count) {
    std::vector<int> bins;
    if (count <= 256) {
        for (int k = 0; k < count; ++k) bins.push_back(k);
        return bins;
    }
    for (int k = 0; k < 8; ++k) bins.push_back(k);
    for (int k = count - 8; k < count; ++k) bins.push_back(k);
    // The k % 5 term shifts the evenly spaced bins by varying amounts so they do not all fall on
    // round fractions of the size. For count = 512, k = 1 gives 21 + 1 = 22 and k = 23 gives 490 +
    // 3 = 493. Above 256 bins the shift cannot run past the end, because the last step leaves more
    // than ten bins of room.
    for (int k = 1; k < 24; ++k) bins.push_back(static_cast<int>(static_cast<long long>(count) * k / 24) + k % 5);
    return bins;
}

// Error bound for an n-point transform of values in [-1, 1].
double tolerance(int n) { return 1e-13 * n + 1e-12; }

using ComplexKernel = void (*)(double*, int, bool);

// Both transforms share one signature (buffer, size, inverse flag) and work in place, so one loop
// can run the same checks on either implementation. The name only tells the two apart in failure
// messages.
struct Kernels {
    ComplexKernel complex_transform;
    ComplexKernel real_transform;
    const char* name;
};

const Kernels kernels[] = {
    {fft::complex_transform, fft::real_transform, "in use"},
    {fft::reference::complex_transform, fft::reference::real_transform, "reference"},
};

// The expected inverse is the plain sum with the sign turned, without a division by n, so this
// also pins down that the kernels leave the inverse unscaled.
TEST(FftKit, ComplexTransformsMatchTheDftAtEverySize) {
    for (const Kernels& k : kernels) {
        for (int n = fft::min_complex_size; n <= fft::max_complex_size; n *= 2) {
            for (const bool inverse : {false, true}) {
                // Adding the flag to the seed gives the two directions different input.
                const std::vector<double> x = random_signal(2 * static_cast<std::size_t>(n), n + inverse);
                std::vector<double> y = x;
                k.complex_transform(y.data(), n, inverse);
                for (const int bin : bins_to_check(n)) {
                    const cplx want = dft_bin(x, n, bin, inverse ? 1 : -1, false);
                    ASSERT_NEAR(y[2 * bin], static_cast<double>(want.real()), tolerance(n))
                        << k.name << " n=" << n << " inverse=" << inverse << " bin " << bin;
                    ASSERT_NEAR(y[2 * bin + 1], static_cast<double>(want.imag()), tolerance(n))
                        << k.name << " n=" << n << " inverse=" << inverse << " bin " << bin;
                }
            }
        }
    }
}

// A real transform of n values fits its result back into the same n doubles. Slot 0 holds bin 0,
// slot 1 holds bin n/2, and each bin k from 1 to n/2 - 1 has its real part at 2k and its imaginary
// part at 2k + 1.
TEST(FftKit, RealTransformsMatchTheDftInTheirPacking) {
    for (const Kernels& k : kernels) {
        for (int n = fft::min_real_size; n <= fft::max_real_size; n *= 2) {
            const std::vector<double> x = random_signal(static_cast<std::size_t>(n), 7 * n);
            std::vector<double> y = x;
            k.real_transform(y.data(), n, false);
            // For real input bins 0 and n/2 have no imaginary part, which is why both fit into the
            // first pair and only their real parts are compared.
            const cplx dc = dft_bin(x, n, 0, -1, true);
            const cplx nyquist = dft_bin(x, n, n / 2, -1, true);
            ASSERT_NEAR(y[0], static_cast<double>(dc.real()), tolerance(n)) << k.name << " n=" << n;
            ASSERT_NEAR(y[1], static_cast<double>(nyquist.real()), tolerance(n)) << k.name << " n=" << n;
            for (const int bin : bins_to_check(n / 2)) {
                // Slots 0 and 1 are not the two halves of bin 0, so the general comparison would
                // be wrong there; they were checked above.
                if (bin == 0) continue;
                const cplx want = dft_bin(x, n, bin, -1, true);
                ASSERT_NEAR(y[2 * bin], static_cast<double>(want.real()), tolerance(n)) << k.name << " n=" << n << " bin " << bin;
                ASSERT_NEAR(y[2 * bin + 1], static_cast<double>(want.imag()), tolerance(n))
                    << k.name << " n=" << n << " bin " << bin;
            }
            // The inverse of a packed spectrum: x[j] = X0 + (-1)^j X(n/2) + 2 Re sum X(k) e^{+i...}.
            const std::vector<double> spectrum = random_signal(static_cast<std::size_t>(n), 11 * n);
            // Any n numbers form a valid packed spectrum, since the first two are independent real
            // bins. Random values can therefore test the inverse without relying on the forward
            // transform.
            std::vector<double> back = spectrum;
            k.real_transform(back.data(), n, true);
            const std::vector<cplx> roots = unit_roots(n);
            for (const int j : bins_to_check(n)) {
                long double want = spectrum[0] + (j % 2 ? -1.0L : 1.0L) * spectrum[1];
                // Each of these bins stands for itself and for its mirror image n - k, the complex
                // conjugate that the packing omits. The pair adds up to twice the real part of one
                // product, hence the factor 2.
                for (int bin = 1; bin < n / 2; ++bin) {
                    const cplx w = roots[static_cast<std::size_t>((static_cast<long long>(bin) * j) % n)];
                    want += 2.0L * (spectrum[2 * bin] * w.real() - spectrum[2 * bin + 1] * w.imag());
                }
                ASSERT_NEAR(back[j], static_cast<double>(want), 2 * tolerance(n)) << k.name << " n=" << n << " j=" << j;
            }
        }
    }
}

// Neither direction divides by the size, so a round trip returns n times the input, and a caller
// who wants the signal back has to divide by n.
TEST(FftKit, ForwardThenInverseScalesByTheSize) {
    for (const Kernels& k : kernels) {
        for (int n = fft::min_real_size; n <= fft::max_real_size; n *= 2) {
            // The complex round trip uses all 2n values and the real one the first n, so one
            // signal serves both.
            const std::vector<double> x = random_signal(2 * static_cast<std::size_t>(n), 3 * n);
            std::vector<double> c = x;
            k.complex_transform(c.data(), n, false);
            k.complex_transform(c.data(), n, true);
            std::vector<double> r(x.begin(), x.begin() + n);
            k.real_transform(r.data(), n, false);
            k.real_transform(r.data(), n, true);
            for (int i = 0; i < 2 * n; ++i) ASSERT_NEAR(c[i], n * x[i], tolerance(n)) << k.name << " complex n=" << n << " i=" << i;
            for (int i = 0; i < n; ++i) ASSERT_NEAR(r[i], n * x[i], tolerance(n)) << k.name << " real n=" << n << " i=" << i;
        }
    }
}

// Fixes the sign convention on a known signal. Four cycles in the block land in bin 4, at slots 8
// and 9. With the forward sign of -1 a sine of amplitude 1 gives -i n/2 there, so slot 9 must read
// -4096.
TEST(FftKit, SineSpectrumHasANegativeImaginaryPart) {
    const int n = 8192;
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) x[i] = std::sin(2.0 * std::numbers::pi * 4.0 * i / n);
    fft::real_transform(x.data(), n, false);
    EXPECT_NEAR(x[8], 0.0, 1e-9);
    EXPECT_NEAR(x[9], -n / 2.0, 1e-9);
    EXPECT_NEAR(x[0], 0.0, 1e-9);
    EXPECT_NEAR(x[1], 0.0, 1e-9);
}

// The bound of 1e-14 n is about ten times tighter than the one used against the DFT, so a small
// loss of precision in one kernel shows here first.
TEST(FftKit, VectorKernelAgreesWithTheReference) {
    for (int n = fft::min_complex_size; n <= fft::max_complex_size; n *= 2) {
        for (const bool inverse : {false, true}) {
            const std::vector<double> x = random_signal(2 * static_cast<std::size_t>(n), 5 * n + inverse);
            std::vector<double> fast = x, plain = x;
            fft::complex_transform(fast.data(), n, inverse);
            fft::reference::complex_transform(plain.data(), n, inverse);
            for (int i = 0; i < 2 * n; ++i) ASSERT_NEAR(fast[i], plain[i], 1e-14 * n) << "complex n=" << n << " i=" << i;
            // The smallest complex sizes are below what the real transform accepts, so they end
            // here.
            if (n < fft::min_real_size) continue;
            fast.assign(x.begin(), x.begin() + n);
            // Both kernels must start from the same values, so the copy is taken before either
            // runs in place.
            plain = fast;
            fft::real_transform(fast.data(), n, inverse);
            fft::reference::real_transform(plain.data(), n, inverse);
            for (int i = 0; i < n; ++i) ASSERT_NEAR(fast[i], plain[i], 1e-14 * n) << "real n=" << n << " i=" << i;
        }
    }
}

// The sizes cover zero, a negative value, one that is too small, two that are not powers of two
// and one above the maximum. The buffer holds 2 * 65536 doubles, so a kernel that wrongly ran the
// largest size would change the data and fail the comparison, not write past the end.
TEST(FftKit, UnsupportedSizesLeaveTheBufferAlone) {
    std::vector<double> x = random_signal(2 * 65536, 1);
    const std::vector<double> before = x;
    for (const int n : {0, -16, 4, 12, 100, 65536}) {
        fft::complex_transform(x.data(), n, false);
        fft::real_transform(x.data(), n, true);
    }
    fft::real_transform(x.data(), 8, false);  // a real transform needs 16 points
    EXPECT_EQ(x, before);
    // The size is a supported one, so only the null check can stop this call; returning at all is
    // the test.
    fft::complex_transform(nullptr, 16, false);
}

// The count is in complex values, not doubles: with 2 only the first four doubles change and the
// rest must stay as they were. By hand, (1 + 2i)(3 + i) = 1 + 7i and (3 - 4i)(-1 + 2i) = 5 + 10i.
TEST(FftKit, ComplexMultiply) {
    std::vector<double> a = {1, 2, 3, -4, 0.5, 0.25, 9, 9};
    const std::vector<double> b = {3, 1, -1, 2, 2, -4, 7, 7};
    fft::complex_multiply(a.data(), b.data(), 2);
    EXPECT_EQ(a, (std::vector<double>{1, 7, 5, 10, 0.5, 0.25, 9, 9}));
    std::vector<double> c = {0, 1, 2, 0};
    // Here both operands are the same buffer, so both parts of a value must be read before either
    // is written. i squared gives -1 and 2 squared gives 4.
    fft::complex_multiply(c.data(), c.data(), 2);  // squares in place
    EXPECT_EQ(c, (std::vector<double>{-1, 0, 4, 0}));
}

}  // namespace
