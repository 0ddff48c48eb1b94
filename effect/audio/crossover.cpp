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
    return run_sections(bank, crossover_sections, state, x);
}

namespace {
bool runs_overlap(const double* a, int32_t a_count, const double* b, int32_t b_count) {
    return a < b + b_count && b < a + a_count;
}
}  // namespace

// The banks' sections are interleaved so the independent chains overlap in the processor instead of
// waiting on each other's section-to-section latency. That only changes the order of the loads and
// stores, which is harmless unless a state run overlaps a coefficient run or another state run; such
// a layout (a damaged base) runs the banks one after the other as written.
void TOLVANEK_Program::crossover_filters(CrossoverRun* runs, int32_t count) {
    constexpr int32_t coef_slots = 25;
    constexpr int32_t state_slots = 2 * crossover_sections;
    const double* coef[max_crossover_runs];
    double* states[max_crossover_runs];
    double x[max_crossover_runs];
    bool typed = count <= max_crossover_runs;
    for (int32_t c = 0; typed && c < count; ++c) {
        coef[c] = tolvanek::slot_run(*this, runs[c].bank, coef_slots);
        states[c] = tolvanek::slot_run(*this, runs[c].state, state_slots);
        typed = coef[c] && states[c];
        for (int32_t o = 0; typed && o < c; ++o)
            typed = !runs_overlap(states[c], state_slots, states[o], state_slots) &&
                    !runs_overlap(states[c], state_slots, coef[o], coef_slots) &&
                    !runs_overlap(states[o], state_slots, coef[c], coef_slots);
        typed = typed && !runs_overlap(states[c], state_slots, coef[c], coef_slots);
        if (typed) x[c] = runs[c].x;
    }
    if (!typed) {
        for (int32_t c = 0; c < count; ++c)
            runs[c].x = run_sections(runs[c].bank, crossover_sections, runs[c].state, runs[c].x);
        return;
    }
    for (int32_t i = 0; i < crossover_sections; ++i) {
        for (int32_t c = 0; c < count; ++c) {
            const double* k = coef[c] + 5 * (i % 5);
            double* s = states[c] + 2 * i;
            const double y = k[0] * x[c] + s[0];
            s[0] = store(k[1] * x[c] - k[3] * y + s[1]);
            s[1] = store(k[2] * x[c] - k[4] * y);
            x[c] = y;
        }
    }
    for (int32_t c = 0; c < count; ++c) runs[c].x = x[c];
}

double TOLVANEK_Program::tuner_lowpass(TolvanekChannel& ch, double x) { return run_sections(tlp, 2, ch.tlp_state, x); }
