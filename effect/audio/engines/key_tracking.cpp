// Key tracking: per channel and block, the harmony voices' flags, ratios and bin limits from the
// tuner's pitch, the key and the scale, and the channel's analysis bin limits `.kps` and `.ka`.
//
// The held note `.h_n` is a whole MIDI note (after the main shift) that moves only when the played
// pitch leaves it by more than 0.7 semitone. Voice intervals go by scale steps in 7-note scales when the
// played note is in the scale (a tritone voice excepted) and snap to the nearest scale tone otherwise.
// Pitch classes are true modulo 12 (0..11 also for notes below the key).
#include <algorithm>
#include <cmath>

#include "effect/audio/builtin_calls.h"
#include "effect/audio/engine_layout.h"
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::eq;
using jsfx::script::load_shared;
using jsfx::script::mem;
using jsfx::script::store;
using jsfx::script::truth;

namespace {

using tolvanek::layout::harmony_voice_span;
using tolvanek::layout::harmony_voice_used;

double pitch_class(double x) { return x - 12 * std::floor(x / 12); }

// Scale steps of a diatonic interval of `size` semitones (6 is never asked).
double scale_steps(double size) {
    if (size <= 2) return 1;
    if (size <= 4) return 2;
    if (size <= 5) return 3;
    if (size <= 7) return 4;
    if (size <= 9) return 5;
    if (size <= 11) return 6;
    return 7;
}

}  // namespace

void TOLVANEK_Program::track_key(TolvanekChannel& ch) {
    ch.kps = truth(oct_on) ? std::max(kp, kp2) : kp;

    bool valid = false;
    const bool tuned = truth(load_shared(ch.tun_on));
    const double frequency = load_shared(ch.tun_f);
    if (truth(h_on) && tuned && frequency > 20) {
        const double note = store(12 * std::log(frequency / 440) / 0.6931471805599453 + 69 + semi_t);
        if (!truth(ch.h_have) || std::fabs(note - ch.h_n) > 0.7) ch.h_n = std::floor(note + 0.5);
        ch.h_have = 1;
        valid = true;
    } else if (!tuned) {
        ch.h_have = 0;
    }

    const double row = scl + 8 * std::clamp(std::floor(slider_in_range(12) + 0.5), 0.0, 7.0);
    const double count = mem(*this, row);
    const int32_t notes = jsfx::script::loop_count(count);
    const double rel = valid ? pitch_class(ch.h_n - std::floor(slider_in_range(11) + 0.5)) : 0;
    bool in_scale = false;
    double degree = 0;
    for (int32_t j = 0; j < notes; ++j) {
        if (eq(mem(*this, row + j + 1), rel)) {
            in_scale = true;
            degree = j;
        }
    }

    for (int v = 0; v < 3; ++v) {
        const double w = std::floor(slider_in_range(13 + v) + 0.5);
        const bool was = truth(mem(*this, ch.hact + v));
        const bool active = truth(h_on) && jsfx::script::ne(w, 0);
        mem(*this, ch.hact + v) = jsfx::script::as_bool(active);
        if (active && !was) {
            tolvanek::PartScope part(part_clock, tolvanek::EnginePart::clears);
            tolvanek::fill_slots(*this, ch.harm + harmony_voice_span * v, 0, harmony_voice_used);
        }

        const double size = std::fabs(w);
        double interval;
        if (eq(count, 7) && in_scale && !eq(size, 6)) {
            const double steps = scale_steps(size);
            const double target = w > 0 ? degree + steps : degree - steps;
            const double octave = std::floor(target / 7);
            const double e = target - 7 * octave;
            interval = 12 * octave - rel + mem(*this, row + e + 1);
        } else {
            const double t = pitch_class(rel + w);
            double best = 99;
            for (int32_t j = 1; j <= notes; ++j) {
                const double d = mem(*this, row + j) - t;
                for (const double c : {d - 12, d, d + 12}) {
                    if (std::fabs(c) < std::fabs(best) || (eq(std::fabs(c), std::fabs(best)) && w * c < 0)) best = c;
                }
            }
            interval = w + best;
        }
        const double ratio = store(rr * std::pow(2.0, interval / 12));
        mem(*this, ch.hrt + v) = ratio;
        const double limit = store(std::min(k, std::floor(xfc * 1.12 / ratio / (srate / n)) + 16));
        mem(*this, ch.hkp + v) = limit;
        if (active) ch.kps = std::max(ch.kps, limit);
    }
    ch.ka = std::min(k, ch.kps + 3);
}
