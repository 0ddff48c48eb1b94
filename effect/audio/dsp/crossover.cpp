// Running biquad banks: the crossover (a bank of five sections run twice, ten in all) and the tuner's
// two-section low-pass.
//
// Sections are transposed direct form II with two states each; the next section's input is the
// previous one's output. States pass the store filter, so a non-finite sample clears them instead of
// poisoning every later sample.
#include <cstdint>
#include <cstring>

#include "effect/audio/slot_run.h"
#include "effect/audio/store_lanes.h"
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
constexpr int32_t coef_slots = 25;
constexpr int32_t state_slots = 2 * TOLVANEK_Program::crossover_sections;


// A bank at rest: zero input, every state +0 and a finite b0 in every section. Running it would give
// +0 (b0 * 0 + 0 is +0 in each section) and leave every state +0 (the store filter turns the -0 or NaN
// that the other coefficients may make into +0), so it is skipped.
bool at_rest(const double* coef, const double* states, double x) {
    if (x != 0) return false;
    uint64_t bits = 0;
    for (int32_t j = 0; j < state_slots; ++j) {
        uint64_t b;
        std::memcpy(&b, states + j, sizeof b);
        bits |= b;
    }
    if (bits != 0) return false;
    // NaN when a b0 is not finite.
    return coef[0] * 0.0 + coef[5] * 0.0 + coef[10] * 0.0 + coef[15] * 0.0 + coef[20] * 0.0 == 0;
}

// Two banks side by side, one per lane: the same operations in the same order as the scalar sections.
void run_pair(const double* ka, double* sa, const double* kb, double* sb, double& xa, double& xb) {
    __m128d x = _mm_set_pd(xb, xa);
    for (int32_t i = 0; i < TOLVANEK_Program::crossover_sections; ++i) {
        const double* ca = ka + 5 * (i % 5);
        const double* cb = kb + 5 * (i % 5);
        const __m128d a = _mm_loadu_pd(sa + 2 * i);
        const __m128d b = _mm_loadu_pd(sb + 2 * i);
        const __m128d s0 = _mm_unpacklo_pd(a, b);
        const __m128d s1 = _mm_unpackhi_pd(a, b);
        const __m128d y = _mm_add_pd(_mm_mul_pd(_mm_set_pd(cb[0], ca[0]), x), s0);
        const __m128d n0 = tolvanek::store_lanes(_mm_add_pd(
            _mm_sub_pd(_mm_mul_pd(_mm_set_pd(cb[1], ca[1]), x), _mm_mul_pd(_mm_set_pd(cb[3], ca[3]), y)), s1));
        const __m128d n1 = tolvanek::store_lanes(
            _mm_sub_pd(_mm_mul_pd(_mm_set_pd(cb[2], ca[2]), x), _mm_mul_pd(_mm_set_pd(cb[4], ca[4]), y)));
        _mm_storeu_pd(sa + 2 * i, _mm_unpacklo_pd(n0, n1));
        _mm_storeu_pd(sb + 2 * i, _mm_unpackhi_pd(n0, n1));
        x = y;
    }
    xa = _mm_cvtsd_f64(x);
    xb = _mm_cvtsd_f64(_mm_unpackhi_pd(x, x));
}

void run_single(const double* coef, double* states, double& x) {
    for (int32_t i = 0; i < TOLVANEK_Program::crossover_sections; ++i) {
        const double* c = coef + 5 * (i % 5);
        double* s = states + 2 * i;
        const double y = c[0] * x + s[0];
        s[0] = store(c[1] * x - c[3] * y + s[1]);
        s[1] = store(c[2] * x - c[4] * y);
        x = y;
    }
}
}  // namespace

// The banks run two at a time, one per vector lane, which only changes the order of the loads and
// stores. That is harmless unless a state run overlaps a coefficient run or another state run; such a
// layout (a damaged base) runs the banks one after the other as written.
void TOLVANEK_Program::crossover_filters(CrossoverRun* runs, int32_t count) {
    const double* coef[max_crossover_runs];
    double* states[max_crossover_runs];
    bool typed = count <= max_crossover_runs;
    for (int32_t c = 0; typed && c < count; ++c) {
        coef[c] = tolvanek::slot_run(*this, runs[c].bank, coef_slots);
        states[c] = tolvanek::slot_run(*this, runs[c].state, state_slots);
        typed = coef[c] && states[c];
        for (int32_t o = 0; typed && o < c; ++o)
            typed = !tolvanek::runs_overlap(states[c], state_slots, states[o], state_slots) &&
                    !tolvanek::runs_overlap(states[c], state_slots, coef[o], coef_slots) &&
                    !tolvanek::runs_overlap(states[o], state_slots, coef[c], coef_slots);
        typed = typed && !tolvanek::runs_overlap(states[c], state_slots, coef[c], coef_slots);
    }
    if (!typed) {
        for (int32_t c = 0; c < count; ++c)
            runs[c].x = run_sections(runs[c].bank, crossover_sections, runs[c].state, runs[c].x);
        return;
    }
    int32_t busy[max_crossover_runs];
    int32_t busy_count = 0;
    for (int32_t c = 0; c < count; ++c) {
        if (at_rest(coef[c], states[c], runs[c].x))
            runs[c].x = 0;
        else
            busy[busy_count++] = c;
    }
    int32_t b = 0;
    for (; b + 1 < busy_count; b += 2) {
        const int32_t p = busy[b], q = busy[b + 1];
        run_pair(coef[p], states[p], coef[q], states[q], runs[p].x, runs[q].x);
    }
    if (b < busy_count) run_single(coef[busy[b]], states[busy[b]], runs[busy[b]].x);
}

double TOLVANEK_Program::tuner_lowpass(TolvanekChannel& ch, double x) { return run_sections(tlp, 2, ch.tlp_state, x); }
