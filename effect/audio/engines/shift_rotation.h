// The phasors of a time shift across the bins of a spectrum, for the resynthesis of a frame whose
// phases were measured from a point inside it.
//
// Bin i of a size-`size` transform delayed by `shift` samples turns by u_i = -2 pi i shift / size. The
// phasors come from a running complex multiply by bin 1's phasor, restarted from the exact cosine and
// sine every `anchor_every` bins, so each differs from cos u_i, sin u_i by a few rounding steps of the
// angle u_i itself at most (about 1e-12 for the engine's shifts).
#pragma once

#include <cmath>
#include <cstdint>

namespace tolvanek {

class ShiftRotation {
public:
    static constexpr int32_t anchor_every = 32;

    ShiftRotation(double two_pi, double shift, double size) : two_pi_(two_pi), shift_(shift), size_(size) {
        exact(1, step_c_, step_s_);
    }

    // The exact phasor of bin i, the reference of the running one.
    void exact(int32_t i, double& c, double& s) const {
        const double u = -two_pi_ * i * shift_ / size_;
        c = std::cos(u);
        s = std::sin(u);
    }

    // The phasor of bin i, for i = 1, 2, 3, ... in turn.
    void next(int32_t i, double& c, double& s) {
        if ((i - 1) % anchor_every == 0) {
            exact(i, c_, s_);
        } else {
            const double c = c_ * step_c_ - s_ * step_s_;
            s_ = s_ * step_c_ + c_ * step_s_;
            c_ = c;
        }
        c = c_;
        s = s_;
    }

private:
    double two_pi_, shift_, size_;
    double step_c_ = 1, step_s_ = 0;
    double c_ = 1, s_ = 0;
};

}  // namespace tolvanek
