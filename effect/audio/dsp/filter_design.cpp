// Biquad design for the crossover and the tuner's low-pass.
//
// A section is five slots: b0, b1, b2, a1, a2, already divided by a0. The crossover banks hold the five
// sections of a 10th-order Butterworth at `xob` (low-pass) and `xob` + 25 (high-pass); the filter runs
// each bank twice, so the two sides add up to an all-pass. The tuner bank is a 4th-order Butterworth at
// `tlp`. All of them follow `srate` and are rewritten on every init run.
#include <cmath>

#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::mem;
using jsfx::script::store;

void TOLVANEK_Program::design_biquad(double slot, bool highpass, double freq, double q) {
    const double w = 6.283185307179586 * freq / srate;
    const double c = std::cos(w);
    const double s = std::sin(w);
    const double alpha = s / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double b_side = highpass ? (1.0 + c) : (1.0 - c);
    mem(*this, slot) = store(b_side * 0.5 / a0);
    mem(*this, slot + 1) = store((highpass ? -b_side : b_side) / a0);
    mem(*this, slot + 2) = store(b_side * 0.5 / a0);
    mem(*this, slot + 3) = store(-2.0 * c / a0);
    mem(*this, slot + 4) = store((1.0 - alpha) / a0);
}

void TOLVANEK_Program::design_crossover(double freq) {
    for (int i = 0; i < 5; ++i) {
        const double q = 1.0 / (2.0 * std::sin((2 * i + 1) * 0.15707963267948966));
        design_biquad(xob + 5 * i, false, freq, q);
        design_biquad(xob + 25 + 5 * i, true, freq, q);
    }
}

void TOLVANEK_Program::design_tuner_lowpass() {
    for (int i = 0; i < 2; ++i) {
        const double q = 1.0 / (2.0 * std::sin((2 * i + 1) * 0.39269908169872414));
        design_biquad(tlp + 5 * i, false, 1700.0, q);
    }
}
