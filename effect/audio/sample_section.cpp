// The sample section: the global ramps (fade-in, engine switch, footswitch, main and harmony gains),
// then the channel path for the left and the right channel.
//
// Ramps: the processed paths fade in over 10 ms after every reset; an engine switch fades the output
// out over 12 ms, resets both channels and fades in again; the footswitch crossfades over 10 ms
// between the effect and the undelayed input. Outputs pass the store filter, so a non-finite input
// sample never leaves the effect as a non-finite output.
#include <algorithm>

#include "effect/audio/ring.h"
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::store;
using jsfx::script::truth;

void TOLVANEK_Program::sample_section() {
    run_pending_harmony();
    run_pending_frame();
    if (fade < 1) fade = std::min(1.0, store(fade + 1 / (0.01 * srate)));
    switch_engine_sample();
    on_t = truth(on_) ? 1 : 0;
    on_g = store(tolvanek::move_toward(on_g, on_t, 1 / (0.01 * srate)));
    blend_step = store(1 / (0.01 * srate));
    main_gain = store(tolvanek::move_toward(main_gain, main_target, blend_step));
    harmony_gain = store(tolvanek::move_toward(harmony_gain, harmony_target, 2 * blend_step));
    note_channel_inputs(spl[0], spl[1]);
    twin_frame_now = twin_studio_frame_now = false;
    spl[0] = store(process_channel_sample(left, 0, spl[0]));
    spl[1] = store(process_channel_sample(right, 1, spl[1]));
}

// While the asked engine differs from the running one the output falls; at 0 the switch happens.
void TOLVANEK_Program::switch_engine_sample() {
    const double ramp_step = 1 / (0.012 * srate);
    if (jsfx::script::ne(sw_want, eng_now)) {
        sw_g = std::max(0.0, store(sw_g - ramp_step));
        if (sw_g <= 0) {
            eng_now = sw_want;  // before the resets, which clear what the new engine needs
            reset_channel(left);
            reset_channel(right);
            channels_twin = true;
            fade = 0;
            lat = jsfx::script::eq(eng_now, 3) ? ds : 2 * m - 1;
            pdc_delay = (!truth(on_) && !(on_g > 0)) ? 0 : lat;
        }
    } else if (sw_g < 1) {
        sw_g = std::min(1.0, store(sw_g + ramp_step));
    }
}
