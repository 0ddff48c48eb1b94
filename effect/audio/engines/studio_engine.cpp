// The "Studio" engine: a phase vocoder with identity phase locking stretches the channel's input in time
// by the pitch ratio into an output stream, and the stream is read back at the ratio's speed with a
// four-point cubic, which shifts the pitch and keeps the duration.
//
// Invariants (per channel):
// - a frame runs every `ha` input samples on the last `ns` samples and overlap-adds `ns` samples of
//   stretched output at `.sw_pos`, together with the squared window into `.stn`, so the stream reads
//   back normalised; `.sw_pos` then advances by the synthesis hop hs = round(`ha` r);
// - every frame leaves a record (input time and stream position of its centre, its hop) in a ring of
//   256; the reader follows the records about (`ds` - `ns`/2)/`ha` + 1 behind the writer;
// - the reader reads `ds` samples behind the input, where every frame that touches its stream slots is
//   already in, and clears the stream behind itself for reuse (stream ring of 65,536 slots).
// Each channel has its own work buffers (`fs`, `smag`, `sph`, `spk`, `snew`; the right channel's lie a
// channel offset higher), so a frame can be worked off over the samples of its hop while the other
// channel's is too (staged_studio_frame.cpp).
#include <algorithm>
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
using tolvanek::ring_wrap;

namespace {
constexpr double pi = 3.141592653589793;
constexpr double stream_mask = tolvanek::layout::stream_slots - 1;
constexpr double record_mask = tolvanek::layout::record_slots - 1;
constexpr double window_sum_floor = 0.05;
constexpr double band_limit_factor = 0.47;
constexpr int32_t frame_span = tolvanek::layout::studio_frame_room;
constexpr int32_t bin_span = tolvanek::layout::studio_bin_room;
constexpr int32_t stream_span = tolvanek::layout::stream_slots;
constexpr int32_t record_span = tolvanek::layout::record_slots;
}  // namespace

// The channel's own work buffers of a Studio frame: the left channel's are the layout's, the right
// channel's lie a channel offset higher, so the two channels' frames can be in progress together.
TOLVANEK_Program::StudioWork TOLVANEK_Program::studio_work(const TolvanekChannel& ch) const {
    const double offset = &ch == &right ? tolvanek::layout::right_channel_offset : 0;
    return {fs + offset, smag + offset, sph + offset, spk + offset, snew + offset};
}

// A Studio frame of the channel at ratio r, in steps: the windowed input (taken on the frame's own
// sample, before the ring moves on), the forward transform, the analysis of bins, the locked output
// phases, the band-limited synthesis of bins, the inverse transform, and the weighted overlap-add into
// the stream with the frame's record. Each bin is analysed and synthesised on its own, so the bins can
// be worked off in any runs; the other steps run whole, in this order.
void TOLVANEK_Program::studio_window_step(TolvanekChannel& ch, const StudioWork& work) {
    tolvanek::PartScope part(part_clock, tolvanek::EnginePart::shifts);
    const int32_t frame = loop_count(ns);
    const tolvanek::SlotView frame_slots(*this, work.frame, frame_span), window(*this, sw, frame_span),
        input(*this, ch.sin, frame_span);
    // Positions are whole, so (pos + i) AND mask is ((pos AND mask) + i) AND mask: wrap once, then count.
    const int64_t input_mask = static_cast<int64_t>(ring_wrap(ns - 1, ns - 1));
    const int64_t oldest = static_cast<int64_t>(ring_wrap(ch.spos, ns - 1));
    // A power-of-two ring of exactly the frame's length runs as two straight runs.
    if (input_mask + 1 != frame || (input_mask & frame) != 0 || !window_frame(work.frame, ch.sin, sw, oldest, frame))
        for (int32_t i = 0; i < frame; ++i)
            frame_slots[i] = store(input[static_cast<double>((oldest + i) & input_mask)] * window[i]);
}

void TOLVANEK_Program::studio_forward_step(const StudioWork& work) {
    tolvanek::PartScope part(part_clock, tolvanek::EnginePart::fft);
    tolvanek::fft_real(*this, work.frame, ns);
    tolvanek::fft_permute(*this, work.frame, ns / 2);
}

void TOLVANEK_Program::studio_analysis_bins(const StudioWork& work, int32_t from, int32_t to) {
    tolvanek::PartScope part(part_clock, tolvanek::EnginePart::shifts);
    const tolvanek::SlotView frame_slots(*this, work.frame, frame_span), magnitude(*this, work.magnitude, bin_span),
        phase(*this, work.phase, bin_span);
    for (int32_t i = from; i < to; ++i) {
        double re, im;
        if (i == 0) {
            re = frame_slots[0];
            im = 0;
        } else if (jsfx::script::eq(i, ks)) {
            re = frame_slots[1];
            im = 0;
        } else {
            re = frame_slots[2 * i];
            im = fsign * frame_slots[2 * i + 1];
        }
        magnitude[i] = store(std::sqrt(re * re + im * im));
        phase[i] = store(std::atan2(im, re));
    }
}

// The output phases, the analysis phases kept for the next frame, and the synthesis frame cleared with
// its bin 0 set.
void TOLVANEK_Program::studio_phases_step(TolvanekChannel& ch, const StudioWork& work, double hs) {
    tolvanek::PartScope part(part_clock, tolvanek::EnginePart::shifts);
    studio_output_phases(ch, work, hs);
    const tolvanek::SlotView frame_slots(*this, work.frame, frame_span), magnitude(*this, work.magnitude, bin_span),
        phase(*this, work.phase, bin_span), previous_phase(*this, ch.spph, bin_span),
        out_phase(*this, ch.soph, bin_span);
    const int32_t bins = loop_count(ks + 1);
    for (int32_t i = 0; i < bins; ++i) previous_phase[i] = phase[i];
    tolvanek::fill_slots(*this, work.frame, 0, ns);
    frame_slots[0] = store(magnitude[0] * std::cos(out_phase[0]));
}

// The synthesis bins run from 1 to this count, min(ks - 1, band limit) at ratio r.
int32_t TOLVANEK_Program::studio_synthesis_bin_count(double ratio) const {
    const double lim = ratio > 1 ? std::floor(ns / ratio * band_limit_factor) : ks;
    return loop_count(std::fmin(ks - 1, lim));
}

void TOLVANEK_Program::studio_synthesis_bins(TolvanekChannel& ch, const StudioWork& work, int32_t from,
                                             int32_t to) {
    tolvanek::PartScope part(part_clock, tolvanek::EnginePart::shifts);
    const tolvanek::SlotView frame_slots(*this, work.frame, frame_span), magnitude(*this, work.magnitude, bin_span),
        out_phase(*this, ch.soph, bin_span);
    for (int32_t i = from; i < to; ++i) {
        // Read once, so that the compiler sees one angle and takes its sine and cosine in one call.
        const double phase = out_phase[i], level = magnitude[i];
        frame_slots[2 * i] = store(std::cos(phase) * level);
        frame_slots[2 * i + 1] = store(fsign * std::sin(phase) * level);
    }
}

void TOLVANEK_Program::studio_inverse_step(const StudioWork& work) {
    tolvanek::PartScope part(part_clock, tolvanek::EnginePart::fft);
    tolvanek::fft_ipermute(*this, work.frame, ns / 2);
    tolvanek::ifft_real(*this, work.frame, ns);
}

// `frame_end` is the channel's input count on the frame's own sample.
void TOLVANEK_Program::studio_overlap_add_step(TolvanekChannel& ch, const StudioWork& work, double hs,
                                               double frame_end) {
    tolvanek::PartScope part(part_clock, tolvanek::EnginePart::shifts);
    const int32_t frame = loop_count(ns);
    const tolvanek::SlotView frame_slots(*this, work.frame, frame_span), window(*this, sw, frame_span);
    const tolvanek::SlotView stream(*this, ch.st, stream_span), window_sum(*this, ch.stn, stream_span);
    const int64_t first = static_cast<int64_t>(ring_wrap(ch.sw_pos, stream_mask));
    if (!add_to_stream(ch, work.frame, first, frame)) {
        for (int32_t i = 0; i < frame; ++i) {
            const int32_t s = static_cast<int32_t>((first + i) & static_cast<int64_t>(stream_mask));
            const double w = window[i];
            stream[s] = store(stream[s] + frame_slots[i] * iscs * w);
            window_sum[s] = store(window_sum[s] + w * w);
        }
    }

    const double c = ring_wrap(ch.nfc, record_mask);
    mem(*this, ch.fci + c) = store(frame_end - ns / 2);
    mem(*this, ch.fcs + c) = store(ch.sw_pos + ns / 2);
    mem(*this, ch.fch + c) = store(hs);
    ch.nfc += 1;
    ch.sw_pos += hs;
    ch.sframe += 1;
}

namespace {
// stream[j] = store(stream[j] + frame[j] * scale * window[j]) and sum[j] = store(sum[j] + window[j]^2)
// for j below count, two at a time.
void add_run(double* stream, double* sum, const double* frame, const double* window, double scale,
             int32_t count) {
    const __m128d s = _mm_set1_pd(scale);
    int32_t j = 0;
    for (; j + 1 < count; j += 2) {
        const __m128d w = _mm_loadu_pd(window + j);
        const __m128d add = _mm_mul_pd(_mm_mul_pd(_mm_loadu_pd(frame + j), s), w);
        _mm_storeu_pd(stream + j, tolvanek::store_lanes(_mm_add_pd(_mm_loadu_pd(stream + j), add)));
        _mm_storeu_pd(sum + j, tolvanek::store_lanes(_mm_add_pd(_mm_loadu_pd(sum + j), _mm_mul_pd(w, w))));
    }
    if (j < count) {
        stream[j] = store(stream[j] + frame[j] * scale * window[j]);
        sum[j] = store(sum[j] + window[j] * window[j]);
    }
}

}  // namespace

// The frame's overlap-add into the stream and the window-square sum from stream slot `first` on, as
// two straight runs. False, with nothing written, when a buffer is not a plain run of memory, the
// buffers overlap, or the frame is longer than the stream (the slot-by-slot loop then runs).
bool TOLVANEK_Program::add_to_stream(TolvanekChannel& ch, double frame_base, int64_t first, int32_t frame) {
    if (first < 0 || first >= stream_span || frame > stream_span) return false;
    double* stream = tolvanek::slot_run(*this, ch.st, stream_span);
    double* sum = tolvanek::slot_run(*this, ch.stn, stream_span);
    const double* frame_run = tolvanek::slot_run(*this, frame_base, frame);
    const double* window = tolvanek::slot_run(*this, sw, frame);
    if (!stream || !sum || !frame_run || !window) return false;
    using tolvanek::runs_overlap;
    if (runs_overlap(stream, stream_span, sum, stream_span) || runs_overlap(stream, stream_span, frame_run, frame) ||
        runs_overlap(stream, stream_span, window, frame) || runs_overlap(sum, stream_span, frame_run, frame) ||
        runs_overlap(sum, stream_span, window, frame))
        return false;
    const int32_t at = static_cast<int32_t>(first);
    const int32_t straight = std::min(frame, stream_span - at);
    add_run(stream + at, sum + at, frame_run, window, iscs, straight);
    add_run(stream, sum, frame_run + straight, window + straight, iscs, frame - straight);
    return true;
}

// The output phase of every bin for a synthesis hop hs. The first frame after a reset takes the
// analysis phases. Later frames advance each peak (a bin above its two neighbours on each side) by its
// measured frequency times hs and keep every other bin at its analysis offset from its nearest peak;
// a frame without peaks advances every bin at its centre frequency.
void TOLVANEK_Program::studio_output_phases(TolvanekChannel& ch, const StudioWork& work, double hs) {
    const tolvanek::SlotView magnitude(*this, work.magnitude, bin_span), phase(*this, work.phase, bin_span),
        previous_phase(*this, ch.spph, bin_span), out_phase(*this, ch.soph, bin_span),
        peaks(*this, work.peaks, bin_span), peak_phase(*this, work.peak_phase, bin_span);
    const int32_t bins = loop_count(ks + 1);
    if (!jsfx::script::truth(ch.sframe)) {
        for (int32_t i = 0; i < bins; ++i) out_phase[i] = phase[i];
        return;
    }

    np = 0;
    const int32_t candidates = loop_count(ks - 3);
    for (int32_t c = 0; c < candidates; ++c) {
        const int32_t i = 2 + c;
        const double v = magnitude[i];
        if (v >= magnitude[i - 1] && v > magnitude[i + 1] && v >= magnitude[i - 2] && v > magnitude[i + 2]) {
            peaks[np] = i;
            np += 1;
        }
    }

    if (np > 0) {
        const int32_t count = loop_count(np);
        for (int32_t j = 0; j < count; ++j) {
            const double p = peaks[j];
            const double omega = two_pi * p / ns;
            const double advance = phase[p] - previous_phase[p] - omega * ha;
            const double deviation = advance - two_pi * std::floor((advance + pi) / two_pi);
            peak_phase[j] = store((omega + deviation / ha) * hs + out_phase[p]);
        }
        double j = 0;
        for (int32_t u = 0; u < bins; ++u) {
            while (j < np - 1 && u > (peaks[j] + peaks[j + 1]) / 2) j += 1;
            out_phase[u] = store(peak_phase[j] + (phase[u] - phase[peaks[j]]));
        }
    } else {
        for (int32_t u = 0; u < bins; ++u) out_phase[u] = store(out_phase[u] + two_pi * u / ns * hs);
    }
}

// The stream's value at input time t: 0 before the first frame's centre; otherwise the stream is read
// at the local stretch of the record that t has reached (its hop over `ha`), normalised by the window
// sum and interpolated with a Catmull-Rom cubic. The slots behind the reader are cleared for reuse.
double TOLVANEK_Program::studio_output_sample(TolvanekChannel& ch, double t) {
    const tolvanek::SlotView input_time(*this, ch.fci, record_span);
    if (!jsfx::script::truth(ch.nfc) || t < input_time[ring_wrap(ch.fci0, record_mask)]) return 0;
    for (int32_t step = 0; step < jsfx::script::max_loop_passes; ++step) {
        if (!(ch.fci0 + 1 < ch.nfc && input_time[ring_wrap(ch.fci0 + 1, record_mask)] <= t)) break;
        ch.fci0 += 1;
    }

    const double h = ring_wrap(ch.fci0, record_mask);
    const double pos = mem(*this, ch.fcs + h) + (t - input_time[h]) * mem(*this, ch.fch + h) / ha;
    const double i = std::floor(pos);
    const double f = pos - i;
    before_studio_read(ch, i + 2);

    const tolvanek::SlotView stream(*this, ch.st, stream_span), window_sum(*this, ch.stn, stream_span);
    for (int32_t step = 0; step < jsfx::script::max_loop_passes && ch.sclr < i - 4; ++step) {
        const double s = ring_wrap(ch.sclr, stream_mask);
        stream[s] = 0;
        window_sum[s] = 0;
        ch.sclr += 1;
    }

    double y[4];
    for (int j = 0; j < 4; ++j) {
        const double s = ring_wrap(i + j - 1, stream_mask);
        y[j] = stream[s] / std::fmax(window_sum[s], window_sum_floor);
    }
    const double c1 = (y[2] - y[0]) / 2;
    const double c2 = y[0] - 2.5 * y[1] + 2 * y[2] - 0.5 * y[3];
    const double c3 = 0.5 * (y[3] - y[0]) + 1.5 * (y[1] - y[2]);
    return store(((c3 * f + c2) * f + c1) * f + y[1]);
}
