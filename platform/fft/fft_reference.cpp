// The plain scalar kernel: radix-2 decimation in frequency over the root table, then a bit-reversal.
// Kept simple on purpose: it is the yardstick for the vector kernel and the fallback on processors
// without it.
#include <utility>

#include "platform/fft/fft.h"
#include "platform/fft/fft_tables.h"

namespace jsfx::platform::fft::reference {

using detail::Complex;

namespace {

Complex root(const detail::Tables& t, int index, bool inverse) {
    const Complex w = t.roots[static_cast<std::size_t>(index)];
    return inverse ? Complex{w.re, -w.im} : w;
}

void transform(Complex* x, int lg, bool inverse) {
    const detail::Tables& t = detail::tables();
    const int n = 1 << lg;
    for (int len = n; len >= 2; len /= 2) {
        const int half = len / 2;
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
    const int lg = detail::size_log2(n, detail::min_log2 + 1, detail::max_log2);
    if (lg < 0 || !data) return;
    const detail::Tables& t = detail::tables();
    Complex* z = reinterpret_cast<Complex*>(data);
    const int m = n / 2;
    const int stride = detail::root_count / n;
    if (!inverse) {
        transform(z, lg - 1, false);
        const Complex z0 = z[0];
        z[0] = Complex{z0.re + z0.im, z0.re - z0.im};
        for (int k = 1; k <= m / 2; ++k) {
            const Complex a = z[k];
            const Complex b = z[m - k];
            const Complex even{0.5 * (a.re + b.re), 0.5 * (a.im - b.im)};
            const Complex odd{0.5 * (a.im + b.im), -0.5 * (a.re - b.re)};  // (a - conj b) / 2i
            const Complex w = t.roots[static_cast<std::size_t>(k * stride)];
            const Complex tw{odd.re * w.re - odd.im * w.im, odd.re * w.im + odd.im * w.re};
            z[k] = Complex{even.re + tw.re, even.im + tw.im};
            z[m - k] = Complex{even.re - tw.re, -(even.im - tw.im)};
        }
    } else {
        const Complex x0 = z[0];
        z[0] = Complex{x0.re + x0.im, x0.re - x0.im};
        for (int k = 1; k <= m / 2; ++k) {
            const Complex a = z[k];
            const Complex b = z[m - k];
            const Complex sum{a.re + b.re, a.im - b.im};    // a + conj b
            const Complex diff{a.re - b.re, a.im + b.im};   // a - conj b
            const Complex w = t.roots[static_cast<std::size_t>(k * stride)];  // conj(w) below
            const Complex c{diff.re * w.re + diff.im * w.im, diff.im * w.re - diff.re * w.im};
            // z[k] = sum + i c, z[m - k] = conj(sum - i c)
            z[k] = Complex{sum.re - c.im, sum.im + c.re};
            z[m - k] = Complex{sum.re + c.im, -(sum.im - c.re)};
        }
        transform(z, lg - 1, true);
    }
}

}  // namespace jsfx::platform::fft::reference
