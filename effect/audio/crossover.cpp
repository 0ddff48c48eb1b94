// Running biquad banks: the crossover (a bank of five sections run twice, ten in all) and the tuner's
// two-section low-pass.
//
// Sections are transposed direct form II with two states each; the next section's input is the
// previous one's output. States pass the store filter, so a non-finite sample clears them instead of
// poisoning every later sample.
#include "effect/audio/slot_run.h"
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::mem;
using jsfx::script::store;

// Runs `sections` sections over x; section i uses the coefficients of section (i mod 5) of the bank.
// The pointer path and the slot path read and write in the same order, so they agree even when a
// damaged base makes the bank and the states overlap.
double TOLVANEK_Program::run_sections(double bank, double sections, double state, double x) {
    const int32_t count = jsfx::script::loop_count(sections);
    const double* coef = tolvanek::slot_run(*this, bank, count < 5 ? 5 * count : 25);
    double* states = tolvanek::slot_run(*this, state, 2 * count);
    if (coef && states) {
        for (int32_t i = 0; i < count; ++i) {
            const double* c = coef + 5 * (i % 5);
            double* s = states + 2 * i;
            const double y = c[0] * x + s[0];
            s[0] = store(c[1] * x - c[3] * y + s[1]);
            s[1] = store(c[2] * x - c[4] * y);
            x = y;
        }
        return x;
    }
    for (int32_t i = 0; i < count; ++i) {
        const double c = bank + 5 * (i % 5);
        const double s = state + 2 * i;
        const double y = mem(*this, c) * x + mem(*this, s);
        mem(*this, s) = store(mem(*this, c + 1) * x - mem(*this, c + 3) * y + mem(*this, s + 1));
        mem(*this, s + 1) = store(mem(*this, c + 2) * x - mem(*this, c + 4) * y);
        x = y;
    }
    return x;
}

double TOLVANEK_Program::crossover_filter(double bank, double state, double x) {
    return run_sections(bank, 10, state, x);
}

double TOLVANEK_Program::tuner_lowpass(TolvanekChannel& ch, double x) { return run_sections(tlp, 2, ch.tlp_state, x); }
