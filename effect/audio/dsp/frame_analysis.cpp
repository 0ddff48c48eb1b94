// Short-time analysis of a channel's last `n` input samples and the peak picking on its magnitudes.
//
// Work buffers `fb`, `mag`, `ph`, `inst`, `pkl` and `own` are shared by both channels and every voice:
// the channel path runs one channel's frame to its end before the other's starts, and the shifts of
// that frame read them before the next analysis overwrites them. Only bins 0 to `.ka` are analysed
// (the band below the crossover plus a margin); `mag` above `.ka` holds stale values and is never read.
#include <cmath>
#include <cstdint>

#include "effect/audio/builtin_calls.h"
#include "effect/audio/engine_layout.h"
#include "effect/audio/ring.h"
#include "effect/audio/slot_run.h"
#include "effect/audio/slot_view.h"
#include "effect/audio/store_lanes.h"
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::loop_count;
using jsfx::script::mem;
using jsfx::script::store;

namespace {
constexpr double pi = 3.141592653589793;
}

namespace {
// fb[j] = store(in[j] * w[j]) for j below count, two at a time.
void window_run(double* fb, const double* in, const double* w, int32_t count) {
    int32_t j = 0;
    for (; j + 1 < count; j += 2)
        _mm_storeu_pd(fb + j, tolvanek::store_lanes(_mm_mul_pd(_mm_loadu_pd(in + j), _mm_loadu_pd(w + j))));
    if (j < count) fb[j] = store(in[j] * w[j]);
}
}  // namespace

// The windowed frame out[i] = store(ring[(oldest + i) mod frame] * window[i]) from a ring of `frame`
// slots, as two straight runs. False, with nothing written, when oldest is outside the ring, a buffer
// is not a plain run of memory or the output overlaps the ring or the window (the slot-by-slot loop
// then runs).
bool TOLVANEK_Program::window_frame(double out_base, double ring, double window_base, int64_t oldest,
                                    int32_t frame) {
    if (oldest < 0 || oldest >= frame) return false;
    double* out = tolvanek::slot_run(*this, out_base, frame);
    const double* in = tolvanek::slot_run(*this, ring, frame);
    const double* w = tolvanek::slot_run(*this, window_base, frame);
    if (!out || !in || !w) return false;
    if (tolvanek::runs_overlap(out, frame, in, frame) || tolvanek::runs_overlap(out, frame, w, frame)) return false;
    const int32_t at = static_cast<int32_t>(oldest);
    const int32_t first = frame - at;
    window_run(out, in + at, w, first);
    window_run(out + first, in, w + first, at);
    return true;
}

// Windowed frame oldest sample first, real FFT, then per bin up to `.ka`: magnitude, phase (atan2 plus
// the reference term c * 2 pi i / n) and the instantaneous frequency from the phase advance since the
// channel's previous analysis. Leaves the largest magnitude in `mx`.
void TOLVANEK_Program::analyze_frame(TolvanekChannel& ch, double phase_ref) {
    tolvanek::PartScope part(part_clock, tolvanek::EnginePart::analysis);
    const int32_t frame = loop_count(n);
    const tolvanek::SlotView input(*this, ch.in, frame), window(*this, wa, frame), frame_slots(*this, fb, frame);
    // For a whole position in range and a power-of-two ring, (pos + i) AND mask is ((pos AND mask) + i)
    // AND mask: the position wraps once and then counts. Anything else takes the wrap of every sample.
    constexpr double whole_limit = 4503599627370496.0;  // 2^52
    const bool counted = std::floor(ch.lpos) == ch.lpos && ch.lpos >= 0 && ch.lpos < whole_limit &&
                         std::floor(n) == n && n - 1 >= 0 && n - 1 < jsfx::script::max_loop_passes &&
                         (static_cast<int32_t>(n - 1) & static_cast<int32_t>(n)) == 0;
    if (counted) {
        const int32_t mask = static_cast<int32_t>(n - 1);
        const int32_t oldest = static_cast<int32_t>(static_cast<int64_t>(ch.lpos) & mask);
        if (!window_frame(fb, ch.in, wa, oldest, frame))
            for (int32_t i = 0; i < frame; ++i) frame_slots[i] = store(input[(oldest + i) & mask] * window[i]);
    } else {
        for (int32_t i = 0; i < frame; ++i)
            frame_slots[i] = store(input[tolvanek::ring_wrap(ch.lpos + i, n - 1)] * window[i]);
    }
    {
        tolvanek::PartScope part(part_clock, tolvanek::EnginePart::fft);
        tolvanek::fft_real(*this, fb, n);
        tolvanek::fft_permute(*this, fb, n / 2);
    }

    mx = 0;
    const int32_t bins = loop_count(ch.ka + 1);
    const tolvanek::SlotView spectrum(*this, fb, 2 * bins + 2), magnitudes(*this, mag, bins),
        phases(*this, ph, bins), frequencies(*this, inst, bins), previous_phases(*this, ch.pph, bins);
    for (int32_t i = 0; i < bins; ++i) {
        double re, im;
        if (i == 0) {
            re = spectrum[0];
            im = 0;
        } else if (jsfx::script::eq(i, k)) {
            re = spectrum[1];
            im = 0;
        } else {
            re = spectrum[2 * i];
            im = fsign * spectrum[2 * i + 1];
        }
        const double magnitude = store(std::sqrt(re * re + im * im));
        magnitudes[i] = magnitude;
        const double phase = store(phase_ref * two_pi * i / n + std::atan2(im, re));
        phases[i] = phase;
        const double omega = two_pi * i / n;
        const double advance = phase - previous_phases[i] - omega * m;
        frequencies[i] = store(omega + (advance - two_pi * std::floor((advance + pi) / two_pi)) / m);
        previous_phases[i] = phase;
        if (magnitude > mx) mx = magnitude;
    }
}

// Peaks: bins 2 .. min(`.kps`, k - 4) + 1 above the threshold that beat their four neighbours (a run of
// equal magnitudes gives its highest bin). Then every bin up to `.ka` goes to its nearest peak, a bin
// on the midpoint between two peaks to the lower one. With no peak `own` keeps its old contents.
void TOLVANEK_Program::pick_peaks(TolvanekChannel& ch, double threshold) {
    npk = 0;
    const tolvanek::SlotView magnitude(*this, mag, tolvanek::layout::bin_room),
        peak_bin(*this, pkl, tolvanek::layout::bin_room), owner(*this, own, tolvanek::layout::bin_room);
    const int32_t candidates = loop_count(std::fmin(ch.kps, k - 4));
    for (int32_t c = 0; c < candidates; ++c) {
        const int32_t i = 2 + c;
        const double v = magnitude[i];
        if (v > threshold && v >= magnitude[i - 1] && v > magnitude[i + 1] && v >= magnitude[i - 2] &&
            v > magnitude[i + 2]) {
            peak_bin[npk] = i;
            npk += 1;
        }
    }
    if (!(npk > 0)) return;

    double j = 0;
    const int32_t bins = loop_count(ch.ka + 1);
    for (int32_t h = 0; h < bins; ++h) {
        while (j < npk - 1 && h > (peak_bin[j] + peak_bin[j + 1]) / 2) j += 1;
        owner[h] = j;
    }
}
