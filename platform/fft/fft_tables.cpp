#include "platform/fft/fft_tables.h"

#include <cmath>
#include <numbers>

namespace jsfx::platform::fft::detail {

namespace {

// Each root straight from cos and sin of its own angle, folded into the first octant so that the
// symmetric entries agree bit for bit.
std::vector<Complex> build_roots() {
    std::vector<Complex> roots(root_count);
    const double step = 2.0 * std::numbers::pi / root_count;
    const int eighth = root_count / 8;
    for (int t = 0; t <= eighth; ++t) {
        const double c = std::cos(step * t);
        const double s = std::sin(step * t);
        // exp(-i a) for a = t, quarter - t, and their images in the other quadrants.
        const int q = root_count / 4;
        const Complex first{c, -s};
        const Complex mirrored{s, -c};  // angle q - t
        for (int k = 0; k < 4; ++k) {
            // Rotation by -pi/2 per quadrant: (re, im) -> (im, -re).
            auto rotate = [k](Complex z) {
                for (int r = 0; r < k; ++r) z = Complex{z.im, -z.re};
                return z;
            };
            roots[(k * q + t) % root_count] = rotate(first);
            roots[(k * q + q - t) % root_count] = rotate(mirrored);
        }
    }
    return roots;
}

std::vector<uint32_t> build_bitrev_swaps(int lg) {
    std::vector<uint32_t> pairs;
    const uint32_t n = 1u << lg;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t r = 0;
        for (int b = 0; b < lg; ++b) r |= ((i >> b) & 1u) << (lg - 1 - b);
        if (i < r) {
            pairs.push_back(i);
            pairs.push_back(r);
        }
    }
    return pairs;
}

// Appends w(index) and w(next) as (re re re' re') (im im im' im').
void append_pair(std::vector<double>& out, const std::vector<Complex>& roots, int index, int next) {
    const Complex a = roots[static_cast<std::size_t>(index)];
    const Complex b = roots[static_cast<std::size_t>(next)];
    out.insert(out.end(), {a.re, a.re, b.re, b.re, a.im, a.im, b.im, b.im});
}

Tables build() {
    Tables t;
    t.roots = build_roots();
    for (int lg = 1; lg <= max_log2; ++lg) {
        t.bitrev_swaps[lg] = build_bitrev_swaps(lg);
        const int len = 1 << lg;
        const int stride = root_count / len;
        if (lg >= min_log2) {
            const int bits = pass_bits(lg);
            const int radix = 1 << bits;
            std::vector<double>& out = bits == 3 ? t.radix8[lg] : bits == 2 ? t.radix4[lg] : t.radix2[lg];
            for (int j = 0; j < len / radix; j += 2) {
                for (int power = 1; power < radix; ++power)
                    append_pair(out, t.roots, power * j * stride, power * (j + 1) * stride);
            }
        }
        if (lg >= 4) {
            for (int k = 2; k < len / 4; k += 2) append_pair(t.real[lg], t.roots, k * stride, (k + 1) * stride);
        }
    }
    return t;
}

}  // namespace

const Tables& tables() {
    static const Tables built = build();
    return built;
}


const VectorTables& vector_tables() {
    static const VectorTables view = [] {
        const Tables& t = tables();
        VectorTables v{};
        v.roots = t.roots.data();
        for (int lg = 0; lg <= max_log2; ++lg) {
            v.radix8[lg] = t.radix8[lg].data();
            v.radix4[lg] = t.radix4[lg].data();
            v.radix2[lg] = t.radix2[lg].data();
            v.real[lg] = t.real[lg].data();
            v.swaps[lg] = t.bitrev_swaps[lg].data();
            v.swap_pairs[lg] = static_cast<uint32_t>(t.bitrev_swaps[lg].size() / 2);
        }
        return v;
    }();
    return view;
}

}  // namespace jsfx::platform::fft::detail
