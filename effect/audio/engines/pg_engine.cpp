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
#include "effect/audio/engine_layout.h"
#include "effect/audio/slot_run.h"
#include "effect/audio/slot_view.h"
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::loop_count;
using jsfx::script::max_loop_passes;
using jsfx::script::store;

namespace {
constexpr double pi = 3.141592653589793;

double wrapped(double p, double two_pi) { return p - two_pi * std::floor((p + pi) / two_pi); }

// Heap codes are whole numbers up to 2 (k + 1); halving one gives its bin.
double code_bin(double code) { return std::floor(code / 2); }
bool is_current_frame(double code) { return code - 2 * code_bin(code) >= 1; }
}  // namespace

namespace {
constexpr int32_t heap_slots = tolvanek::layout::heap_room;
constexpr int32_t bin_slots = tolvanek::layout::bin_room;

// The heap's two arrays through typed pointers, for a heap whose size is a whole number in range.
struct HeapArrays {
    double* v;
    double* key;
    double& priority(int32_t i) const { return v[i]; }
    double& code(int32_t i) const { return key[i]; }
};
// The same through generated code's access rule, for any other state of the heap variables.
struct HeapSlots {
    tolvanek::SlotView v, key;
    double& priority(double i) const { return v[i]; }
    double& code(double i) const { return key[i]; }
};

int32_t parent_of(int32_t i) { return (i - 1) / 2; }
double parent_of(double i) { return std::floor((i - 1) / 2); }

// Sift-up from i: moves past strictly smaller parents only. The entry is held aside and written once
// where it stops, which leaves the arrays as swapping it up step by step would.
template <typename Heap, typename Index>
void sift_up(const Heap& h, Index i) {
    const double priority = h.priority(i), code = h.code(i);
    for (int32_t step = 0; step < max_loop_passes && i > 0; ++step) {
        const Index parent = parent_of(i);
        if (h.priority(parent) >= priority) break;
        h.priority(i) = h.priority(parent);
        h.code(i) = h.code(parent);
        i = parent;
    }
    h.priority(i) = priority;
    h.code(i) = code;
}

// Sift-down from the root of a heap of `size` entries: towards the larger child, the left one when
// the children are equal, and only past a strictly larger child. The root entry is held aside, as in
// sift_up.
template <typename Heap, typename Index>
void sift_down(const Heap& h, Index size) {
    const double priority = h.priority(Index{0}), code = h.code(Index{0});
    Index i = 0;
    for (int32_t step = 0; step < max_loop_passes; ++step) {
        const Index l = 2 * i + 1;
        const Index r = 2 * i + 2;
        Index largest = i;
        double largest_priority = priority;
        if (l < size && h.priority(l) > largest_priority) {
            largest = l;
            largest_priority = h.priority(l);
        }
        if (r < size && h.priority(r) > largest_priority) largest = r;
        if (largest == i) break;
        h.priority(i) = h.priority(largest);
        h.code(i) = h.code(largest);
        i = largest;
    }
    h.priority(i) = priority;
    h.code(i) = code;
}

// The typed view of the heap when `hn` (before the change) leaves room for `need` more entries.
inline bool typed_heap(jsfx::Program& p, double hv, double hk, double hn, double need, HeapArrays& out) {
    if (!(hn >= 0 && hn + need <= heap_slots)) return false;
    if (static_cast<double>(static_cast<int32_t>(hn)) != hn) return false;  // in range: the cast is exact
    out.v = tolvanek::slot_run(p, hv, heap_slots);
    out.key = tolvanek::slot_run(p, hk, heap_slots);
    return out.v && out.key;
}
}  // namespace

// Inserts (priority, code); sifts up while the parent is strictly smaller.
void TOLVANEK_Program::heap_push(double priority, double code) {
    HeapArrays typed{};
    const double at = hn;
    hn += 1;
    if (typed_heap(*this, hv, hk, at, 1, typed)) {
        const int32_t i = static_cast<int32_t>(at);
        typed.v[i] = store(priority);
        typed.key[i] = code;
        sift_up(typed, i);
        return;
    }
    const HeapSlots slots{{*this, hv, heap_slots}, {*this, hk, heap_slots}};
    slots.priority(at) = store(priority);
    slots.code(at) = code;
    sift_up(slots, at);
}

// Removes the entry of largest priority and returns its code (also left in `hkey`): the last entry
// moves to the root and sifts down.
double TOLVANEK_Program::heap_pop() {
    HeapArrays typed{};
    if (typed_heap(*this, hv, hk, hn - 1, 1, typed)) {
        hkey = typed.key[0];
        hn -= 1;
        const int32_t size = static_cast<int32_t>(hn);
        typed.v[0] = typed.v[size];
        typed.key[0] = typed.key[size];
        sift_down(typed, size);
        return hkey;
    }
    const HeapSlots slots{{*this, hv, heap_slots}, {*this, hk, heap_slots}};
    hkey = slots.code(0);
    hn -= 1;
    slots.priority(0) = slots.priority(hn);
    slots.code(0) = slots.code(hn);
    sift_down(slots, hn);
    return hkey;
}

// One PG hop of the channel's main voice at ratio r.
void TOLVANEK_Program::pg_frame(TolvanekChannel& ch, double ratio) {
    tolvanek::PartScope part(part_clock, tolvanek::EnginePart::shifts);
    analyze_frame(ch, cen);
    pg_integrate_phases(ch, ratio);
    pick_peaks(ch, 0);

    const tolvanek::SlotView magnitude(*this, mag, bin_slots), phase(*this, ph, bin_slots),
        frequency(*this, inst, bin_slots), out_phase(*this, pp, bin_slots), re(*this, yr, bin_slots),
        im(*this, yi, bin_slots), owner(*this, own, bin_slots), peak_bin(*this, pkl, bin_slots),
        peak_shift(*this, pks, bin_slots);
    tolvanek::fill_slots(*this, yr, 0, k + 1);
    tolvanek::fill_slots(*this, yi, 0, k + 1);
    const int32_t bins = loop_count(ch.ka + 1);
    if (npk > 0) {
        const int32_t peaks = loop_count(npk);
        for (int32_t j = 0; j < peaks; ++j)
            peak_shift[j] = store(std::floor(n / two_pi * (ratio - 1) * frequency[peak_bin[j]] + 0.5));
        const double target_end = std::min(0.45 * n, k + 1);
        for (int32_t w = 0; w < bins; ++w) {
            const double t = w + peak_shift[owner[w]];
            if (w <= kp && t >= 0 && t < target_end) {
                const double a = out_phase[w];
                re[t] = store(re[t] + std::cos(a) * magnitude[w]);
                im[t] = store(im[t] + std::sin(a) * magnitude[w]);
            }
        }
    }

    const tolvanek::SlotView previous_phase(*this, ch.ppv, bin_slots),
        previous_frequency(*this, ch.tgp, bin_slots), previous_magnitude(*this, ch.magp, bin_slots);
    for (int32_t w = 0; w < bins; ++w) {
        previous_phase[w] = store(wrapped(out_phase[w], two_pi));
        previous_frequency[w] = store(ratio * frequency[w]);
        previous_magnitude[w] = magnitude[w];
    }
    synthesize_frame(ch, cen, ch.ola, ch.oq);

    // The octave and harmony voices shift this same analysis and resynthesise without a time shift:
    // measured from the frame start, their phases put them on the main voice's samples.
    for (int32_t i = 0; i < bins; ++i) phase[i] = store(phase[i] - cen * two_pi * i / n);
}

// The output phases `pp` of bins 0 to `.ka` (+1): weak bins and bins above `kp` settle at phase 0 at
// once; the others in the heap's order of decreasing magnitude, each from the previous frame or from
// an already settled neighbour, and where the heap runs dry, from its own analysis phase.
void TOLVANEK_Program::pg_integrate_phases(TolvanekChannel& ch, double ratio) {
    const tolvanek::SlotView magnitude(*this, mag, bin_slots), phase(*this, ph, bin_slots),
        frequency(*this, inst, bin_slots), out_phase(*this, pp, bin_slots), settled(*this, done, bin_slots),
        previous_phase(*this, ch.ppv, bin_slots), previous_frequency(*this, ch.tgp, bin_slots),
        previous_magnitude(*this, ch.magp, bin_slots);
    const double tolerance = std::max(mx * 0.0001, 1e-12);
    double unsettled = 0;
    const int32_t marked = loop_count(ch.ka + 2);
    for (int32_t i = 0; i < marked; ++i) {
        if (!(magnitude[i] > tolerance) || i > kp) {
            settled[i] = 1;
            out_phase[i] = 0;
        } else {
            settled[i] = 0;
            unsettled += 1;
        }
    }

    hn = 0;
    const int32_t bins = loop_count(ch.ka + 1);
    for (int32_t i = 0; i < bins; ++i)
        if (previous_magnitude[i] > tolerance && !jsfx::script::truth(settled[i]))
            heap_push(previous_magnitude[i], 2.0 * i);

    for (int32_t pass = 0; pass < max_loop_passes && unsettled > 0; ++pass) {
        if (hn > 0) {
            const double code = heap_pop();
            const double b = code_bin(code);
            if (!is_current_frame(code)) {
                if (jsfx::script::truth(settled[b])) continue;
                out_phase[b] =
                    store(previous_phase[b] + (ratio * frequency[b] + previous_frequency[b]) * m / 2);
                settled[b] = 1;
                unsettled -= 1;
                heap_push(magnitude[b], 2 * b + 1);
            } else {
                for (const double w : {b + 1, b - 1}) {
                    if (w > k || w < 0 || jsfx::script::truth(settled[w])) continue;
                    out_phase[w] = store(out_phase[b] + wrapped(phase[w] - phase[b], two_pi));
                    settled[w] = 1;
                    unsettled -= 1;
                    heap_push(magnitude[w], 2 * w + 1);
                }
            }
        } else {
            double best = -1;
            double best_mag = 0;
            for (int32_t w = 0; w < bins; ++w) {
                if (jsfx::script::truth(settled[w])) continue;
                if (best < 0 || magnitude[w] > best_mag) {
                    best = w;
                    best_mag = magnitude[w];
                }
            }
            if (best < 0) break;  // not reached: the count holds exactly the unsettled bins
            out_phase[best] = phase[best];
            settled[best] = 1;
            unsettled -= 1;
            heap_push(best_mag, 2 * best + 1);
        }
    }
}
