// The channel path: one sample of one channel through the dry ring, the frame engines' ring and hop
// counter, the Studio path, the crossover and mix, the cut filters and the tuner feed.
//
// Rings (all written and read on the audio thread): the dry ring (`dry_n` slots) delays the input by
// `lat` for the band above the crossover; the frame ring (`n`) feeds a frame every `m` samples; the
// Studio ring (`ns`) feeds a Studio frame every `ha`; the alignment rings (16,384) delay the octave and
// harmony voices to the Studio voice. Read positions behind the write position wrap as two's complement.
#include <cmath>

#include "effect/audio/engine_layout.h"
#include "effect/audio/ring.h"
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::eq;
using jsfx::script::mem;
using jsfx::script::store;
using jsfx::script::truth;
using tolvanek::ring_wrap;

namespace {
using tolvanek::layout::harmony_voice_span;
using tolvanek::layout::ld0_engine;
using tolvanek::layout::studio_engine;
constexpr double harmony_queue_offset = tolvanek::layout::harmony_queue;
constexpr double align_mask = tolvanek::layout::align_slots - 1;
}  // namespace

double TOLVANEK_Program::process_channel_sample(TolvanekChannel& ch, double channel_index, double x) {
    ChannelClears& clears = clears_of(ch);
    if (clears.at < clears.count) work_channel_clears(ch);
    double& calm = calm_input[channel_index < 0.5 ? 0 : 1];
    if (!(std::fabs(x) <= tolvanek::layout::calm_input_bound)) calm = 0;
    else if (calm < n) calm += 1;
    // A delay ring's slot that has not been written since the reset reads as cleared. The rings are
    // written at slot `steps` of this sample after a reset (their positions restart at 0).
    auto unwritten = [&clears](double slot, double ring_slots) {
        return clears.steps < ring_slots && slot > clears.steps;
    };
    const double dry_mask = dry_n - 1;
    mem(*this, ch.dry + ch.dpos) = store(x);
    const double dry_back = ring_wrap(ch.dpos - lat, dry_mask);
    if (unwritten(dry_back, dry_n)) mem(*this, ch.dry + dry_back) = 0;
    const double d = mem(*this, ch.dry + dry_back);
    ch.dpos = ring_wrap(ch.dpos + 1, dry_mask);
    double h = 0;
    double P = 0;
    double O = 0;  // stays silent when no frame engine runs (Studio without Oct or harmony)

    if (!eq(eng_now, studio_engine) || truth(oct_on) || truth(h_run)) {
        mem(*this, ch.in + ch.lpos) = store(x);
        ch.lpos = ring_wrap(ch.lpos + 1, n - 1);
        ch.lcnt += 1;
        if (ch.lcnt >= m) {
            ch.lcnt = 0;
            if (&ch == &right && twin_frame_now && twin_frame_ready()) {
                copy_twin_frame(twin_oqi);
            } else if (&ch == &right && defer_right_frame()) {
                // computed at the start of the next sample; this sample reads only the queues' first slots
            } else {
                if (&ch == &right) run_pending_harmony();  // the shared analysis is the left's until here
                run_frame(ch);
                if (truth(h_run)) {
                    if (&ch == &left && frame_first_sample_known(0) && twin_frame_ready()) {
                        first_samples_of_harmony(ch);
                        ch.oqi = 0;
                        left_harmony_pending = true;
                    } else {
                        harmony_frame(ch);
                    }
                }
                twin_frame_now = &ch == &left;
                twin_oqi = ch.oqi;
            }
        }
        if (ch.oqi < m) {
            P = mem(*this, ch.oq + ch.oqi);
            O = mem(*this, ch.oq2 + ch.oqi);
        }
        if (truth(h_run)) {
            double g[3];
            for (int v = 0; v < 3; ++v) {
                const bool active = truth(mem(*this, ch.hact + v)) && ch.oqi < m;
                g[v] = active ? mem(*this, ch.harm + harmony_voice_span * v + harmony_queue_offset + ch.oqi) : 0;
            }
            if (truth(h_wide))
                h = channel_index < 0.5 ? 0.7 * g[2] + g[0] + 0.35 * g[1] : 0.7 * g[2] + 0.35 * g[0] + g[1];
            else
                h = g[0] + g[1] + g[2];
        }
        ch.oqi += 1;
    }

    if (eq(eng_now, studio_engine)) {
        advance_studio_frame(ch);  // a frame in progress exists only while Studio runs
        mem(*this, ch.sin + ch.spos) = store(x);
        ch.spos = ring_wrap(ch.spos + 1, ns - 1);
        ch.s_n += 1;
        ch.scnt += 1;
        if (ch.scnt >= ha) {
            ch.scnt = 0;
            finish_studio_frame(ch);  // the previous frame's, before this one begins
            if (&ch == &right && twin_studio_frame_now && twin_frame_ready()) {
                if (studio_stages[0].step != StudioStage::Step::idle)
                    studio_stages[0].copy_to_right = true;
                else
                    copy_twin_studio_frame();
            } else {
                begin_studio_frame(ch, rr);
            }
            twin_studio_frame_now = &ch == &left;
        }
        P = studio_output_sample(ch, ch.s_n - 1 - ds);
        const double align = ds - (2 * m - 1);
        mem(*this, ch.octd + ch.odp) = store(O);
        mem(*this, ch.hdelay + ch.odp) = store(h);
        const double back = ring_wrap(ch.odp - align, align_mask);
        if (unwritten(back, align_mask + 1)) mem(*this, ch.octd + back) = mem(*this, ch.hdelay + back) = 0;
        O = mem(*this, ch.octd + back);
        h = mem(*this, ch.hdelay + back);
        ch.odp = ring_wrap(ch.odp + 1, align_mask);
    }

    const double y = mix_channel(ch, eq(eng_now, ld0_engine) ? x : d, d, P, O, h);
    const double out = cut_filters(channel_index, y);
    feed_tuner(ch, x);
    if (clears.steps < tolvanek::layout::dry_slots) clears.steps += 1;
    return (1 - on_g) * x + out * on_g * sw_g;
}

// Runs the frame of the running engine on the channel's last `n` input samples.
void TOLVANEK_Program::run_frame(TolvanekChannel& ch) {
    const bool octave_mode = truth(oct_on);
    if (eq(eng_now, 0) || eq(eng_now, 1)) {
        if (octave_mode) {
            octave_frame(ch);
        } else {
            analyze_frame(ch, 0);
            pick_peaks(ch, mx * 0.0001);
            shift_frame(ch, rr, kp, ch.rot, ch.ola, ch.oq);
        }
    } else if (eq(eng_now, 2)) {
        pg_frame(ch, rr);
        if (octave_mode) shift_frame(ch, rr2, kp2, ch.rot2, ch.ola2, ch.oq2);
    } else if (eq(eng_now, studio_engine)) {
        analyze_frame(ch, 0);
        pick_peaks(ch, mx * 0.0001);
        if (octave_mode) shift_frame(ch, rr2, kp2, ch.rot2, ch.ola2, ch.oq2);
    }
}

// The processed voices below the crossover, the dry signal above it, the mix and the gains.
// `high_source` is the signal whose high band passes dry: the undelayed input for LD0, else d.
double TOLVANEK_Program::mix_channel(TolvanekChannel& ch, double high_source, double d, double P, double O,
                                     double h) {
    const bool dry_low = eq(mode, 1) || mixv < 1;
    const bool octave = truth(oct_on);
    CrossoverRun runs[max_crossover_runs] = {{xob, ch.xos + 0, P}, {xob + 25, ch.xos + 40, high_source}};
    int32_t count = 2;
    const int32_t dry_low_run = dry_low ? count++ : -1;
    if (dry_low) runs[dry_low_run] = {xob, ch.xos + 80, d};
    const int32_t octave_run = octave ? count++ : -1;
    if (octave) runs[octave_run] = {xob, ch.xos + 100, O};
    const int32_t harmony_run = count++;
    runs[harmony_run] = {xob, ch.xoh, h};
    {
        tolvanek::PartScope part(part_clock, tolvanek::EnginePart::crossover);
        crossover_filters(runs, count);
    }

    const double W = runs[0].x;
    const double B = runs[1].x;
    const double Z = dry_low ? runs[dry_low_run].x : 0;
    double A;
    if (octave) {
        const double V = runs[octave_run].x;
        A = V * wet_g * fade + dry_g * (truth(main_sh) ? fade * W : Z);
    } else {
        A = W * fade;
    }
    if (mixv < 1) A = (1 - mixv) * Z + mixv * A;
    const double H = runs[harmony_run].x * h_lvl * fade;
    return harmony_gain * H + (A + B) * main_gain;
}

// Low cut, then high cut: transposed direct-form II biquads whose b2 equals b0.
double TOLVANEK_Program::cut_filters(double channel_index, double y) {
    tolvanek::PartScope part(part_clock, tolvanek::EnginePart::crossover);
    const double c = cuts + 4 * channel_index;
    if (truth(cut_hon)) {
        const double out = cut_hb0 * y + mem(*this, c);
        mem(*this, c) = store(cut_hb1 * y - cut_ha1 * out + mem(*this, c + 1));
        mem(*this, c + 1) = store(cut_hb0 * y - cut_ha2 * out);
        y = out;
    }
    if (truth(cut_lon)) {
        const double out = cut_lb0 * y + mem(*this, c + 2);
        mem(*this, c + 2) = store(cut_lb1 * y - cut_la1 * out + mem(*this, c + 3));
        mem(*this, c + 3) = store(cut_lb0 * y - cut_la2 * out);
        y = out;
    }
    return y;
}

// Low-pass, decimate by `td` into the tuner ring, and detect every 256 decimated samples.
void TOLVANEK_Program::feed_tuner(TolvanekChannel& ch, double x) {
    tolvanek::PartScope part(part_clock, tolvanek::EnginePart::tuner);
    const double t = tuner_lowpass(ch, x);
    ch.tdc += 1;
    if (ch.tdc < td) return;
    run_pending_tuner(ch);  // before the ring moves on
    ch.tdc = 0;
    mem(*this, ch.trg + ch.tpos) = store(t);
    ch.tpos = ring_wrap(ch.tpos + 1, tw - 1);
    ch.thc += 1;
    if (ch.thc >= 256) {
        ch.thc = 0;
        tuner_pending[&ch == &right ? 1 : 0] = true;
    }
}

// Nothing reads the tuner's result before the next block section (key tracking), and nothing changes
// what a detection reads (the ring and its position) before the next decimated sample, so a detection
// run at whichever comes first gives the same result; a reset in between wipes what it would have set.
void TOLVANEK_Program::run_pending_tuner(TolvanekChannel& ch) {
    bool& pending = tuner_pending[&ch == &right ? 1 : 0];
    if (!pending) return;
    pending = false;
    tolvanek::PartScope part(part_clock, tolvanek::EnginePart::tuner);
    tuner_detect(ch);
}
