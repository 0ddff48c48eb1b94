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
// `fs`, `smag`, `sph`, `spk` and `snew` are work buffers shared by both channels: one channel's frame
// ends before the other's begins.
#include <cmath>

#include "effect/audio/builtin_calls.h"
#include "effect/audio/ring.h"
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::loop_count;
using jsfx::script::mem;
using jsfx::script::store;
using tolvanek::ring_wrap;

namespace {
constexpr double pi = 3.141592653589793;
constexpr double stream_mask = 65535;
constexpr double record_mask = 255;
constexpr double window_sum_floor = 0.05;
constexpr double band_limit_factor = 0.47;
}  // namespace

// One Studio frame of the channel at ratio r: analysis, locked output phases, band-limited resynthesis
// and its weighted overlap-add into the stream, then the frame's record.
void TOLVANEK_Program::studio_frame(TolvanekChannel& ch, double ratio) {
    const int32_t frame = loop_count(ns);
    for (int32_t i = 0; i < frame; ++i)
        mem(*this, fs + i) = store(mem(*this, ch.sin + ring_wrap(ch.spos + i, ns - 1)) * mem(*this, sw + i));
    tolvanek::fft_real(*this, fs, ns);
    tolvanek::fft_permute(*this, fs, ns / 2);

    const int32_t bins = loop_count(ks + 1);
    for (int32_t i = 0; i < bins; ++i) {
        double re, im;
        if (i == 0) {
            re = mem(*this, fs);
            im = 0;
        } else if (jsfx::script::eq(i, ks)) {
            re = mem(*this, fs + 1);
            im = 0;
        } else {
            re = mem(*this, fs + 2 * i);
            im = fsign * mem(*this, fs + 2 * i + 1);
        }
        mem(*this, smag + i) = store(std::sqrt(re * re + im * im));
        mem(*this, sph + i) = store(std::atan2(im, re));
    }

    const double hs = std::floor(ha * ratio + 0.5);
    studio_output_phases(ch, hs);
    for (int32_t i = 0; i < bins; ++i) mem(*this, ch.spph + i) = mem(*this, sph + i);

    const double lim = ratio > 1 ? std::floor(ns / ratio * band_limit_factor) : ks;
    tolvanek::fill_slots(*this, fs, 0, ns);
    mem(*this, fs) = store(mem(*this, smag) * std::cos(mem(*this, ch.soph)));
    const int32_t upper = loop_count(std::fmin(ks - 1, lim));
    for (int32_t i = 1; i <= upper; ++i) {
        const double phase = mem(*this, ch.soph + i);
        const double magnitude = mem(*this, smag + i);
        mem(*this, fs + 2 * i) = store(std::cos(phase) * magnitude);
        mem(*this, fs + 2 * i + 1) = store(fsign * std::sin(phase) * magnitude);
    }
    tolvanek::fft_ipermute(*this, fs, ns / 2);
    tolvanek::ifft_real(*this, fs, ns);

    for (int32_t i = 0; i < frame; ++i) {
        const double s = ring_wrap(ch.sw_pos + i, stream_mask);
        const double w = mem(*this, sw + i);
        mem(*this, ch.st + s) = store(mem(*this, ch.st + s) + mem(*this, fs + i) * iscs * w);
        mem(*this, ch.stn + s) = store(mem(*this, ch.stn + s) + w * w);
    }

    const double c = ring_wrap(ch.nfc, record_mask);
    mem(*this, ch.fci + c) = store(ch.s_n - ns / 2);
    mem(*this, ch.fcs + c) = store(ch.sw_pos + ns / 2);
    mem(*this, ch.fch + c) = store(hs);
    ch.nfc += 1;
    ch.sw_pos += hs;
    ch.sframe += 1;
}

// The output phase of every bin for a synthesis hop hs. The first frame after a reset takes the
// analysis phases. Later frames advance each peak (a bin above its two neighbours on each side) by its
// measured frequency times hs and keep every other bin at its analysis offset from its nearest peak;
// a frame without peaks advances every bin at its centre frequency.
void TOLVANEK_Program::studio_output_phases(TolvanekChannel& ch, double hs) {
    const int32_t bins = loop_count(ks + 1);
    if (!jsfx::script::truth(ch.sframe)) {
        for (int32_t i = 0; i < bins; ++i) mem(*this, ch.soph + i) = mem(*this, sph + i);
        return;
    }

    np = 0;
    const int32_t candidates = loop_count(ks - 3);
    for (int32_t c = 0; c < candidates; ++c) {
        const double i = 2 + c;
        const double v = mem(*this, smag + i);
        if (v >= mem(*this, smag + i - 1) && v > mem(*this, smag + i + 1) && v >= mem(*this, smag + i - 2) &&
            v > mem(*this, smag + i + 2)) {
            mem(*this, spk + np) = i;
            np += 1;
        }
    }

    if (np > 0) {
        const int32_t peaks = loop_count(np);
        for (int32_t j = 0; j < peaks; ++j) {
            const double p = mem(*this, spk + j);
            const double omega = two_pi * p / ns;
            const double advance = mem(*this, sph + p) - mem(*this, ch.spph + p) - omega * ha;
            const double deviation = advance - two_pi * std::floor((advance + pi) / two_pi);
            mem(*this, snew + j) = store((omega + deviation / ha) * hs + mem(*this, ch.soph + p));
        }
        double j = 0;
        for (int32_t u = 0; u < bins; ++u) {
            while (j < np - 1 && u > (mem(*this, spk + j) + mem(*this, spk + j + 1)) / 2) j += 1;
            const double peak_bin = mem(*this, spk + j);
            mem(*this, ch.soph + u) = store(mem(*this, snew + j) + (mem(*this, sph + u) - mem(*this, sph + peak_bin)));
        }
    } else {
        for (int32_t u = 0; u < bins; ++u)
            mem(*this, ch.soph + u) = store(mem(*this, ch.soph + u) + two_pi * u / ns * hs);
    }
}

// The stream's value at input time t: 0 before the first frame's centre; otherwise the stream is read
// at the local stretch of the record that t has reached (its hop over `ha`), normalised by the window
// sum and interpolated with a Catmull-Rom cubic. The slots behind the reader are cleared for reuse.
double TOLVANEK_Program::studio_output_sample(TolvanekChannel& ch, double t) {
    if (!jsfx::script::truth(ch.nfc) || t < mem(*this, ch.fci + ring_wrap(ch.fci0, record_mask))) return 0;
    for (int32_t step = 0; step < jsfx::script::max_loop_passes; ++step) {
        if (!(ch.fci0 + 1 < ch.nfc && mem(*this, ch.fci + ring_wrap(ch.fci0 + 1, record_mask)) <= t)) break;
        ch.fci0 += 1;
    }

    const double h = ring_wrap(ch.fci0, record_mask);
    const double pos = mem(*this, ch.fcs + h) + (t - mem(*this, ch.fci + h)) * mem(*this, ch.fch + h) / ha;
    const double i = std::floor(pos);
    const double f = pos - i;

    for (int32_t step = 0; step < jsfx::script::max_loop_passes && ch.sclr < i - 4; ++step) {
        const double s = ring_wrap(ch.sclr, stream_mask);
        mem(*this, ch.st + s) = 0;
        mem(*this, ch.stn + s) = 0;
        ch.sclr += 1;
    }

    double y[4];
    for (int j = 0; j < 4; ++j) {
        const double s = ring_wrap(i + j - 1, stream_mask);
        y[j] = mem(*this, ch.st + s) / std::fmax(mem(*this, ch.stn + s), window_sum_floor);
    }
    const double c1 = (y[2] - y[0]) / 2;
    const double c2 = y[0] - 2.5 * y[1] + 2 * y[2] - 0.5 * y[3];
    const double c3 = 0.5 * (y[3] - y[0]) + 1.5 * (y[1] - y[2]);
    return store(((c3 * f + c2) * f + c1) * f + y[1]);
}
