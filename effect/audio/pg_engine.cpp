// The "PG" engine: phase-gradient shifting of the main voice. Each significant bin's output phase is
// integrated anew every hop, along time from the previous frame (trapezoid rule on the scaled
// frequencies) and along frequency from its neighbours (the analysis phase differences), in the order
// of decreasing magnitude that a max-heap gives; the bins then move to their shifted places with the
// peak regions of the analysis and are resynthesised.
//
// Invariants:
// - the analysis measures phases from the window's centre of gravity `cen`; the main voice's
//   resynthesis is delayed by `cen` to undo it, and the analysis is handed on to the octave and
//   harmony voices measured from the frame start again, so every voice of the hop leaves its queue
//   on the same sample as in the other frame engines;
// - the heap (`hv` priorities, `hk` codes, `hn` entries) holds at most two entries per bin and frame:
//   code 2 b for bin b of the previous frame, 2 b + 1 for the current frame; equal priorities never
//   swap, so ties keep their insertion order along the heap's paths;
// - `pp` and `done` are work buffers shared by both channels; `.ppv`, `.tgp`, `.magp` carry per channel.
#include <algorithm>
#include <cmath>

#include "effect/audio/builtin_calls.h"
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::loop_count;
using jsfx::script::max_loop_passes;
using jsfx::script::mem;
using jsfx::script::store;

namespace {
constexpr double pi = 3.141592653589793;

double wrapped(double p, double two_pi) { return p - two_pi * std::floor((p + pi) / two_pi); }

// Heap codes are whole numbers up to 2 (k + 1); halving one gives its bin.
double code_bin(double code) { return std::floor(code / 2); }
bool is_current_frame(double code) { return std::fmod(code, 2) >= 1; }
}  // namespace

// Inserts (priority, code); sifts up while the parent is strictly smaller.
void TOLVANEK_Program::heap_push(double priority, double code) {
    double i = hn;
    hn += 1;
    mem(*this, hv + i) = store(priority);
    mem(*this, hk + i) = code;
    for (int32_t step = 0; step < max_loop_passes && i > 0; ++step) {
        const double parent = std::floor((i - 1) / 2);
        if (mem(*this, hv + parent) >= mem(*this, hv + i)) break;
        std::swap(mem(*this, hv + parent), mem(*this, hv + i));
        std::swap(mem(*this, hk + parent), mem(*this, hk + i));
        i = parent;
    }
}

// Removes the entry of largest priority and returns its code (also left in `hkey`). The last entry
// moves to the root and sifts down towards the larger child, the left one when the children are equal,
// and only past a strictly larger child.
double TOLVANEK_Program::heap_pop() {
    hkey = mem(*this, hk);
    hn -= 1;
    mem(*this, hv) = mem(*this, hv + hn);
    mem(*this, hk) = mem(*this, hk + hn);
    double i = 0;
    for (int32_t step = 0; step < max_loop_passes; ++step) {
        const double l = 2 * i + 1;
        const double r = 2 * i + 2;
        double largest = (l < hn && mem(*this, hv + l) > mem(*this, hv + i)) ? l : i;
        if (r < hn && mem(*this, hv + r) > mem(*this, hv + largest)) largest = r;
        if (largest == i) break;
        std::swap(mem(*this, hv + largest), mem(*this, hv + i));
        std::swap(mem(*this, hk + largest), mem(*this, hk + i));
        i = largest;
    }
    return hkey;
}

// One PG hop of the channel's main voice at ratio r.
void TOLVANEK_Program::pg_frame(TolvanekChannel& ch, double ratio) {
    analyze_frame(ch, cen);
    pg_integrate_phases(ch, ratio);
    pick_peaks(ch, 0);

    tolvanek::fill_slots(*this, yr, 0, k + 1);
    tolvanek::fill_slots(*this, yi, 0, k + 1);
    const int32_t bins = loop_count(ch.ka + 1);
    if (npk > 0) {
        const int32_t peaks = loop_count(npk);
        for (int32_t j = 0; j < peaks; ++j)
            mem(*this, pks + j) = store(std::floor(n / two_pi * (ratio - 1) * mem(*this, inst + mem(*this, pkl + j)) + 0.5));
        const double target_end = std::min(0.45 * n, k + 1);
        for (int32_t w = 0; w < bins; ++w) {
            const double t = w + mem(*this, pks + mem(*this, own + w));
            if (w <= kp && t >= 0 && t < target_end) {
                const double phase = mem(*this, pp + w);
                const double magnitude = mem(*this, mag + w);
                mem(*this, yr + t) = store(mem(*this, yr + t) + std::cos(phase) * magnitude);
                mem(*this, yi + t) = store(mem(*this, yi + t) + std::sin(phase) * magnitude);
            }
        }
    }

    for (int32_t w = 0; w < bins; ++w) {
        mem(*this, ch.ppv + w) = store(wrapped(mem(*this, pp + w), two_pi));
        mem(*this, ch.tgp + w) = store(ratio * mem(*this, inst + w));
        mem(*this, ch.magp + w) = mem(*this, mag + w);
    }
    synthesize_frame(ch, cen, ch.ola, ch.oq);

    // The octave and harmony voices shift this same analysis and resynthesise without a time shift:
    // measured from the frame start, their phases put them on the main voice's samples.
    for (int32_t i = 0; i < bins; ++i) mem(*this, ph + i) = store(mem(*this, ph + i) - cen * two_pi * i / n);
}

// The output phases `pp` of bins 0 to `.ka` (+1): weak bins and bins above `kp` settle at phase 0 at
// once; the others in the heap's order of decreasing magnitude, each from the previous frame or from
// an already settled neighbour, and where the heap runs dry, from its own analysis phase.
void TOLVANEK_Program::pg_integrate_phases(TolvanekChannel& ch, double ratio) {
    const double tolerance = std::max(mx * 0.0001, 1e-12);
    double unsettled = 0;
    const int32_t marked = loop_count(ch.ka + 2);
    for (int32_t i = 0; i < marked; ++i) {
        if (!(mem(*this, mag + i) > tolerance) || i > kp) {
            mem(*this, done + i) = 1;
            mem(*this, pp + i) = 0;
        } else {
            mem(*this, done + i) = 0;
            unsettled += 1;
        }
    }

    hn = 0;
    const int32_t bins = loop_count(ch.ka + 1);
    for (int32_t i = 0; i < bins; ++i)
        if (mem(*this, ch.magp + i) > tolerance && !jsfx::script::truth(mem(*this, done + i)))
            heap_push(mem(*this, ch.magp + i), 2.0 * i);

    for (int32_t pass = 0; pass < max_loop_passes && unsettled > 0; ++pass) {
        if (hn > 0) {
            const double code = heap_pop();
            const double b = code_bin(code);
            if (!is_current_frame(code)) {
                if (jsfx::script::truth(mem(*this, done + b))) continue;
                mem(*this, pp + b) =
                    store(mem(*this, ch.ppv + b) + (ratio * mem(*this, inst + b) + mem(*this, ch.tgp + b)) * m / 2);
                mem(*this, done + b) = 1;
                unsettled -= 1;
                heap_push(mem(*this, mag + b), 2 * b + 1);
            } else {
                for (const double w : {b + 1, b - 1}) {
                    if (w > k || w < 0 || jsfx::script::truth(mem(*this, done + w))) continue;
                    mem(*this, pp + w) =
                        store(mem(*this, pp + b) + wrapped(mem(*this, ph + w) - mem(*this, ph + b), two_pi));
                    mem(*this, done + w) = 1;
                    unsettled -= 1;
                    heap_push(mem(*this, mag + w), 2 * w + 1);
                }
            }
        } else {
            double best = -1;
            double best_mag = 0;
            for (int32_t w = 0; w < bins; ++w) {
                if (jsfx::script::truth(mem(*this, done + w))) continue;
                if (best < 0 || mem(*this, mag + w) > best_mag) {
                    best = w;
                    best_mag = mem(*this, mag + w);
                }
            }
            if (best < 0) break;  // not reached: the count holds exactly the unsettled bins
            mem(*this, pp + best) = mem(*this, ph + best);
            mem(*this, done + best) = 1;
            unsettled -= 1;
            heap_push(best_mag, 2 * best + 1);
        }
    }
}
