// The block section: turns the 18 slider values into the engine state that the sample section reads,
// once before every chunk of samples.
//
// Every slider is read through slider_in_range: a value outside the slider's range (a damaged state, a
// host that ignores the range) is clamped to it and NaN falls back to the default, so no setting can
// drive a ratio or a gain beyond what the controls allow. All per-sample coefficients are made here.
#include <algorithm>
#include <cmath>

#include "effect/audio/builtin_calls.h"
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::as_bool;
using jsfx::script::eq;
using jsfx::script::store;
using jsfx::script::truth;

void TOLVANEK_Program::block_section() {
    run_pending_harmony();  // with the settings and bin limits of the block they belong to
    run_pending_frame();
    run_pending_tuner(left);
    run_pending_tuner(right);
    pitch = slider_in_range(1);
    step = slider_in_range(2);
    mode = slider_in_range(3);
    octv = slider_in_range(4);
    eng = slider_in_range(5);
    on_ = slider_in_range(6);
    restart_on_transport();
    design_cut_filters();
    request_engine();
    set_pitch_and_octave();
    set_mix_and_harmony();
    track_key(left);
    track_key(right);
    jsfx::script::store_shared(
        h_lock, as_bool(truth(h_on) && (truth(jsfx::script::load_shared(left.tun_on)) ||
                                        truth(jsfx::script::load_shared(right.tun_on)))));
    h_wide = as_bool(slider_in_range(17) > 0.5);
}

double TOLVANEK_Program::slider_in_range(int number) {
    const jsfx::SliderDescriptor& row = sliders[number - 1];
    const double v = jsfx::script::load_shared(slider_var(number));  // the draw section writes sliders meanwhile
    if (std::isnan(v)) return row.default_value;
    return std::clamp(v, row.minimum, row.maximum);
}

// A start of playback more than 0.3 s after the last stop restarts both channels from silence.
void TOLVANEK_Program::restart_on_transport() {
    ps_play = jsfx::script::iand(play_state, 1);
    const bool stopping = !truth(ps_play) && truth(ps_was);
    const bool starting = truth(ps_play) && !truth(ps_was);
    // The time in a local of its own: the draw section keeps its clock reading in `t_now` meanwhile.
    const double now = stopping || starting ? tolvanek::time_precise(*this) : 0;
    if (stopping) ps_stop_t = now;
    if (starting && now - ps_stop_t > 0.3) {
        reset_channel(left);
        reset_channel(right);
        channels_twin = true;
        fade = 0;
        tolvanek::fill_slots(*this, cuts, 0, 8);
    }
    ps_was = ps_play;
}

void TOLVANEK_Program::design_cut_filters() {
    const double low_cut = slider_in_range(7);
    const double high_cut = slider_in_range(8);
    cut_hn = as_bool(low_cut > 20.5);
    cut_ln = as_bool(high_cut < 19999);
    // A filter that switches on starts from zero state (channel c's states at cuts + 4c).
    if (eq(cut_hn, 1) && !truth(cut_hon)) {
        tolvanek::fill_slots(*this, cuts, 0, 2);
        tolvanek::fill_slots(*this, cuts + 4, 0, 2);
    }
    cut_hon = cut_hn;
    if (eq(cut_ln, 1) && !truth(cut_lon)) {
        tolvanek::fill_slots(*this, cuts + 2, 0, 2);
        tolvanek::fill_slots(*this, cuts + 6, 0, 2);
    }
    cut_lon = cut_ln;

    const double fl = std::min(low_cut, 0.45 * srate);
    const double w = 2 * 3.141592653589793 * fl / srate;
    const double alpha = std::sin(w) / 1.4142135623730951;
    const double a0 = 1 + alpha;
    cut_hb0 = store((1 + std::cos(w)) * 0.5 / a0);
    cut_hb1 = store(-(1 + std::cos(w)) / a0);
    cut_ha1 = store(-2 * std::cos(w) / a0);
    cut_ha2 = store((1 - alpha) / a0);

    const double fh = std::min(high_cut, 0.45 * srate);
    cut_w = store(2 * 3.141592653589793 * fh / srate);
    cut_al = store(std::sin(cut_w) / 1.4142135623730951);
    cut_c = store(std::cos(cut_w));
    cut_a0 = store(1 + cut_al);
    cut_lb0 = store((1 - cut_c) * 0.5 / cut_a0);
    cut_lb1 = store((1 - cut_c) / cut_a0);
    cut_la1 = store(-2 * cut_c / cut_a0);
    cut_la2 = store((1 - cut_al) / cut_a0);
}

// The sample section carries out a switch (fall, reset, rise); here the request and the latency.
void TOLVANEK_Program::request_engine() {
    if (!(eng_now >= 0)) {
        eng_now = eng;
        fade = 0;
        sw_g = 1;
    }
    sw_want = eng;
    lat = eq(eng_now, 3) ? ds : 2 * m - 1;
    pdc_delay = (truth(on_) || on_g > 0) ? lat : 0;
    pdc_bot_ch = 0;
    pdc_top_ch = 2;
}

void TOLVANEK_Program::set_pitch_and_octave() {
    semi_t = truth(step) ? std::floor(pitch + 0.5) : pitch;
    oct_on = as_bool(eq(mode, 1));
    if (!truth(mode)) {
        main_sh = 1;
        wet_g = 1;
        dry_g = 0;
    } else {
        a = store(std::fabs(octv) / 50);
        wet_g = std::min(a, 1.0);
        dry_g = std::min(2 - a, 1.0);
        main_sh = as_bool(std::fabs(semi_t) >= 0.005);
    }
    jsfx::script::store_shared(rr, store(std::pow(2.0, semi_t / 12)));
    const double octave = octv >= 0 ? 12 : -12;
    rr2 = store(std::pow(2.0, (semi_t + octave) / 12));

    const double bin_width = srate / n;
    kp2 = store(std::min(k, std::floor(xfc * 1.12 / rr2 / bin_width) + 16));
    ko = store(std::min(k, std::floor(xfc * 1.3 / bin_width) + 16));
    kp = store(std::min(k, std::floor(xfc * 1.12 / rr / bin_width) + 16));
}

void TOLVANEK_Program::set_mix_and_harmony() {
    mixv = std::clamp(slider_in_range(9) / 100, 0.0, 1.0);
    h_on = as_bool(slider_in_range(10) > 0.5);
    const bool any_voice = jsfx::script::ne(std::floor(slider_in_range(13) + 0.5), 0) ||
                           jsfx::script::ne(std::floor(slider_in_range(14) + 0.5), 0) ||
                           jsfx::script::ne(std::floor(slider_in_range(15) + 0.5), 0);
    h_run = as_bool(eq(h_on, 1) && any_voice);
    h_lvl = store(std::pow(10.0, slider_in_range(16) / 20));
    harmony_mix = std::clamp(slider_in_range(18) / 100, 0.0, 1.0);
    const double x = harmony_mix;
    if (truth(h_on)) {
        main_target = std::min(2 * (1 - x), 1.0);
        harmony_target = store(x > 0.5 ? (2 * x - 1) * (2 - mixv) + mixv : 2 * x * mixv);
    } else {
        main_target = 1;
        harmony_target = 0;
    }
    if (!truth(blend_ready)) {
        main_gain = main_target;
        harmony_gain = harmony_target;
        blend_ready = 1;
    }
}
