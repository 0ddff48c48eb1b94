// Peak-locked shifting of the current analysis into one voice, and the resynthesis of a shifted
// spectrum into the voice's overlap-add block and output queue.
//
// A voice is three blocks of one channel: rotations (one per bin), overlap-add (2 `m`) and output queue
// (`m`). Each peak's region moves by one whole number of bins and turns by one rotation, so the bins of
// a partial stay phase-coherent; the rotations carry from hop to hop and grow without wrapping (only
// their cosine and sine are used). `yr`, `yi`, `pks`, `pkr` and `fb` are work buffers shared by every
// voice: one voice is shifted and resynthesised completely before the next.
#include <algorithm>
#include <cmath>

#include "effect/audio/builtin_calls.h"
#include "effect/audio/engine_layout.h"
#include "effect/audio/engines/shift_rotation.h"
#include "effect/audio/slot_run.h"
#include "effect/audio/slot_view.h"
#include "effect/audio/store_lanes.h"
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::loop_count;
using jsfx::script::mem;
using jsfx::script::store;

namespace {
constexpr int32_t bin_slots = tolvanek::layout::bin_room;
}

// Shifts every peak region by the ratio r (source bins up to L only, targets below 0.45 n) into the
// voice whose blocks start at rot_base, ola_base and queue_base, then resynthesises it. A frame without
// peaks clears the voice's rotations, so its phase history restarts.
void TOLVANEK_Program::shift_frame(TolvanekChannel& ch, double ratio, double bin_limit, double rot_base,
                                   double ola_base, double queue_base) {
    tolvanek::PartScope part(part_clock, tolvanek::EnginePart::shifts);
    tolvanek::fill_slots(*this, yr, 0, k + 1);
    tolvanek::fill_slots(*this, yi, 0, k + 1);
    if (npk > 0) {
        const int32_t peaks = loop_count(npk);
        const tolvanek::SlotView peak_bin(*this, pkl, peaks), peak_shift(*this, pks, peaks),
            peak_turn(*this, pkr, peaks), frequency(*this, inst, bin_slots), rotation(*this, rot_base, bin_slots);
        for (int32_t j = 0; j < peaks; ++j) {
            const double p = peak_bin[j];
            const double f = frequency[p];
            peak_shift[j] = store(std::floor(n / two_pi * (ratio - 1) * f + 0.5));
            peak_turn[j] = store(rotation[p] + (ratio - 1) * f * m);
        }
        const double target_end = std::min(0.45 * n, k + 1);
        const int32_t bins = loop_count(ch.ka + 1);
        const tolvanek::SlotView owner(*this, own, bins), phase(*this, ph, bins), magnitudes(*this, mag, bins),
            re(*this, yr, bin_slots), im(*this, yi, bin_slots);
        for (int32_t h = 0; h < bins; ++h) {
            const double j = owner[h];
            const double t = h + peak_shift[j];
            const double turn = peak_turn[j];
            rotation[h] = turn;
            if (h <= bin_limit && t >= 0 && t < target_end) {
                const double a = phase[h] + turn;
                const double magnitude = magnitudes[h];
                re[t] = store(re[t] + std::cos(a) * magnitude);
                im[t] = store(im[t] + std::sin(a) * magnitude);
            }
        }
    } else {
        tolvanek::fill_slots(*this, rot_base, 0, ch.ka + 1);
    }
    synthesize_frame(ch, 0, ola_base, queue_base);
}

// ola[j] = store(ola[j] + frame[j] * isc * window[j]) for j below span, two at a time. False, with
// nothing written, when a buffer is not a plain run of memory or the overlap-add block overlaps the
// frame or the window (the slot-by-slot loop then runs).
bool TOLVANEK_Program::overlap_add_frame(double ola_base, double frame_base, double window_base, int32_t span) {
    double* out = tolvanek::slot_run(*this, ola_base, span);
    const double* frame = tolvanek::slot_run(*this, frame_base, span);
    const double* window = tolvanek::slot_run(*this, window_base, span);
    if (!out || !frame || !window) return false;
    if (tolvanek::runs_overlap(out, span, frame, span) || tolvanek::runs_overlap(out, span, window, span)) return false;
    const __m128d scale = _mm_set1_pd(isc);
    int32_t j = 0;
    for (; j + 1 < span; j += 2) {
        const __m128d add = _mm_mul_pd(_mm_mul_pd(_mm_loadu_pd(frame + j), scale), _mm_loadu_pd(window + j));
        _mm_storeu_pd(out + j, tolvanek::store_lanes(_mm_add_pd(_mm_loadu_pd(out + j), add)));
    }
    if (j < span) out[j] = store(out[j] + frame[j] * isc * window[j]);
    return true;
}

// Inverse transform of `yr`, `yi` (bins above min(`ko`, k - 1) left out; a time shift s delays the
// spectrum by s samples), overlap-add of the frame's last 2 `m` samples through the synthesis window,
// and the finished first `m` samples into the queue, which the channel path reads from this sample on.
void TOLVANEK_Program::synthesize_frame(TolvanekChannel& ch, double time_shift, double ola_base,
                                        double queue_base) {
    tolvanek::PartScope part(part_clock, tolvanek::EnginePart::shifts);
    tolvanek::fill_slots(*this, fb, 0, n);
    mem(*this, fb) = mem(*this, yr);
    mem(*this, fb + 1) = mem(*this, yr + k);
    const int32_t bins = loop_count(std::min(ko, k - 1));
    const bool shifted = jsfx::script::ne(time_shift, 0);
    {
        const tolvanek::SlotView re(*this, yr, bins + 1), im(*this, yi, bins + 1), spectrum(*this, fb, 2 * bins + 2);
        tolvanek::ShiftRotation rotation(two_pi, time_shift, n);
        for (int32_t i = 1; i <= bins; ++i) {
            const double y_re = re[i];
            const double y_im = im[i];
            if (shifted) {
                double c, s;
                rotation.next(i, c, s);
                spectrum[2 * i] = store(c * y_re - s * y_im);
                spectrum[2 * i + 1] = store(fsign * (s * y_re + c * y_im));
            } else {
                spectrum[2 * i] = y_re;
                spectrum[2 * i + 1] = store(fsign * y_im);
            }
        }
    }
    {
        tolvanek::PartScope part(part_clock, tolvanek::EnginePart::fft);
        tolvanek::fft_ipermute(*this, fb, n / 2);
        tolvanek::ifft_real(*this, fb, n);
    }

    const double tail = n - 2 * m;
    const int32_t span = loop_count(2 * m);
    if (!overlap_add_frame(ola_base, fb + tail, ws + tail, span)) {
        const tolvanek::SlotView overlap_add(*this, ola_base, span), frame_tail(*this, fb + tail, span),
            window_tail(*this, ws + tail, span);
        for (int32_t j = 0; j < span; ++j)
            overlap_add[j] = store(overlap_add[j] + frame_tail[j] * isc * window_tail[j]);
    }
    tolvanek::copy_slots(*this, queue_base, ola_base, m);
    tolvanek::copy_slots(*this, ola_base, ola_base + m, m);
    tolvanek::fill_slots(*this, ola_base + m, 0, m);
    ch.oqi = 0;
}
