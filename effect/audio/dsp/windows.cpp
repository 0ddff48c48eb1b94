// The analysis and synthesis windows of the frame engines and the Studio window.
//
// wa rises as the square root of a Hann half over the first n - m samples, is 1 at n - m and falls over
// the last m; ws is zero before n - 2m and chosen so that wa * ws is a periodic Hann window of length 2m
// over the last 2m samples: overlap-added at the hop m those products sum to exactly 1.
#include <algorithm>
#include <cmath>

#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::mem;
using jsfx::script::store;

void TOLVANEK_Program::compute_windows() {
    const int32_t frame = jsfx::script::loop_count(n);
    const double rise = n - m;           // samples of the rising half
    const double tail_start = n - 2 * m;  // first sample that reaches the output
    for (int32_t idx = 0; idx < frame; ++idx) {
        const double i = idx;
        const double a_pos = i < rise ? i / (2 * rise) : (2 * m - n + i) / (2 * m);
        mem(*this, wa + i) = store(std::sqrt(std::fabs(0.5 - 0.5 * std::cos(two_pi * a_pos))));
        double w_syn = 0;
        if (i >= tail_start) {
            const double h = 0.5 - 0.5 * std::cos(two_pi * (i - tail_start) / (2 * m));
            if (i >= rise) {
                w_syn = std::sqrt(std::fabs(h));
            } else {
                const double wa_rise = std::sqrt(std::fabs(0.5 - 0.5 * std::cos(two_pi * i / (2 * rise))));
                w_syn = h / std::max(wa_rise, 1e-12);
            }
        }
        mem(*this, ws + i) = store(w_syn);
    }

    s0 = 0;
    s1 = 0;
    for (int32_t idx = 0; idx < frame; ++idx) {
        const double w2 = mem(*this, wa + idx) * mem(*this, wa + idx);
        s0 = store(s0 + w2);
        s1 = store(s1 + idx * w2);
    }
    cen = store(s1 / s0);

    const int32_t studio_frame_size = jsfx::script::loop_count(ns);
    for (int32_t idx = 0; idx < studio_frame_size; ++idx)
        mem(*this, sw + idx) = store(0.5 - 0.5 * std::cos(two_pi * idx / ns));
}
