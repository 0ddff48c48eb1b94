// The plain scalar kernel: radix-2 decimation in frequency over the root table, then a bit-reversal.
// Kept simple on purpose: it is the yardstick for the vector kernel and the fallback on processors
// without it.
#include <utility>

#include "platform/fft/fft.h"
#include "platform/fft/fft_real_steps.h"
#include "platform/fft/fft_tables.h"

namespace jsfx::platform::fft::reference {

using detail::Complex;

namespace {

// The table holds exp(-i a) only; its conjugate exp(+i a) is what turns the forward transform into
// the inverse.
Complex root(const detail::Tables& t, int index, bool inverse) {
    const Complex w = t.roots[static_cast<std::size_t>(index)];
    return inverse ? Complex{w.re, -w.im} : w;
}

// Works in place and without scaling, so forward then inverse multiplies every value by 2^lg.
void transform(Complex* x, int lg, bool inverse) {
    const detail::Tables& t = detail::tables();
    const int n = 1 << lg;
    for (int len = n; len >= 2; len /= 2) {
        const int half = len / 2;
        // Blocks of len values need exp(-2 pi i j / len), which is entry j * stride: for len = 8
        // the stride is 4096, and j = 3 reads entry 12288.
        const int stride = detail::root_count / len;
        for (int block = 0; block < n; block += len) {
            for (int j = 0; j < half; ++j) {
                const Complex a = x[block + j];
                const Complex b = x[block + j + half];
                const Complex w = root(t, j * stride, inverse);
                const Complex d{a.re - b.re, a.im - b.im};
                x[block + j] = Complex{a.re + b.re, a.im + b.im};
                x[block + j + half] = Complex{d.re * w.re - d.im * w.im, d.re * w.im + d.im * w.re};
            }
        }
    }
    // The passes leave the bins in bit-reversed order: for lg = 3, bin 1 sits at index 4. Each
    // pair is listed once, as a second swap would undo the first.
    const std::vector<uint32_t>& swaps = t.bitrev_swaps[lg];
    for (std::size_t i = 0; i < swaps.size(); i += 2) std::swap(x[swaps[i]], x[swaps[i + 1]]);
}

}  // namespace

void complex_transform(double* data, int n, bool inverse) {
    const int lg = detail::size_log2(n, detail::min_log2, detail::max_log2);
    if (lg < 0 || !data) return;
    transform(reinterpret_cast<Complex*>(data), lg, inverse);
}

void real_transform(double* data, int n, bool inverse) {
    // The transform inside has half the size, so n starts at 16 to keep that half at 8 or more.
    const int lg = detail::size_log2(n, detail::min_log2 + 1, detail::max_log2);
    if (lg < 0 || !data) return;
    const detail::Tables& t = detail::tables();
    Complex* z = reinterpret_cast<Complex*>(data);
    const int m = n / 2;
    const int stride = detail::root_count / n;
    if (!inverse) {
        transform(z, lg - 1, false);
        detail::real_edge_step(z);
        // Each step rewrites bins k and m - k together, so going past m / 2 would process pairs
        // twice. At k = m / 2 both are one bin and the two writes agree.
        for (int k = 1; k <= m / 2; ++k) detail::real_forward_step(z, m, k, t.roots[static_cast<std::size_t>(k * stride)]);
    } else {
        // The forward order reversed: the spectrum has to be folded back into half-size bins
        // before the complex transform can run.
        detail::real_edge_step(z);
        for (int k = 1; k <= m / 2; ++k) detail::real_inverse_step(z, m, k, t.roots[static_cast<std::size_t>(k * stride)]);
        transform(z, lg - 1, true);
    }
}

}  // namespace jsfx::platform::fft::reference
