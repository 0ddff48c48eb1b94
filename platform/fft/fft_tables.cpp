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

Tables build() {
    Tables t;
    t.roots = build_roots();
    for (int lg = 1; lg <= max_log2; ++lg) t.bitrev_swaps[lg] = build_bitrev_swaps(lg);
    return t;
}

}  // namespace

const Tables& tables() {
    static const Tables built = build();
    return built;
}

}  // namespace jsfx::platform::fft::detail
