// The right channel's frame put off from its hop's sample to the start of the next one, so that the two
// channels' frames fall into different blocks when the hop ends a block (the common case: hops and
// buffers are powers of two).
//
// Why the output stays the same: a frame's first output sample leaves its queue on the frame's own
// sample, and that sample is the overlap-add block's slot 0 plus the new frame's first tail sample
// times the synthesis window's first tail value, which is exactly 0. For a finite frame that first
// sample is therefore the overlap-add block's slot 0 as it stands, which the queue receives at once;
// the rest of the frame is computed before the next sample reads or writes anything of the channel,
// and before the next block section changes a setting or a bin limit. Inputs beyond
// `calm_input_bound` within the last frame could make a frame's values overflow, so such a frame is
// computed at once.
#include "effect/audio/builtin_calls.h"
#include "effect/audio/engine_layout.h"
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::eq;
using jsfx::script::mem;
using jsfx::script::truth;
namespace layout = tolvanek::layout;

bool TOLVANEK_Program::frame_first_sample_known(int32_t channel) {
    return calm_input[channel] >= n && mem(*this, ws + n - 2 * m) == 0;
}

// The first sample of each running harmony voice's queue.
void TOLVANEK_Program::first_samples_of_harmony(TolvanekChannel& ch) {
    for (int v = 0; v < 3; ++v) {
        if (!truth(mem(*this, ch.hact + v))) continue;
        const double block = ch.harm + layout::harmony_voice_span * v;
        mem(*this, block + layout::harmony_queue) = mem(*this, block + layout::harmony_overlap_add);
    }
}

bool TOLVANEK_Program::defer_right_frame() {
    if (!frame_first_sample_known(1)) return false;
    const bool ld = eq(eng_now, 0) || eq(eng_now, layout::ld0_engine);
    const bool main_voice = (ld && (!truth(oct_on) || truth(main_sh))) || eq(eng_now, layout::pg_engine);
    const bool octave_voice = truth(oct_on);
    bool any = main_voice || octave_voice;
    // The first sample of every queue the frame refreshes.
    if (main_voice) mem(*this, right.oq) = mem(*this, right.ola);
    if (octave_voice) mem(*this, right.oq2) = mem(*this, right.ola2);
    if (truth(h_run)) {
        first_samples_of_harmony(right);
        for (int v = 0; v < 3; ++v) any = any || truth(mem(*this, right.hact + v));
    }
    if (!any) return false;  // not reached: every frame refreshes a queue
    right.oqi = 0;
    right_frame_pending = true;
    return true;
}

// The left channel's voices from the analysis its frame left in the shared buffers (nothing has
// analysed since), then the right channel's copies of them.
void TOLVANEK_Program::run_pending_harmony() {
    if (!left_harmony_pending) return;
    left_harmony_pending = false;
    const double oqi = left.oqi;
    harmony_frame(left);
    left.oqi = oqi;
    if (!channels_twin) return;  // the right channel made its own voices
    const double offset = right.in - left.in;
    const double bins = jsfx::script::loop_count(left.ka + 1);
    for (int v = 0; v < 3; ++v) {
        if (!truth(mem(*this, left.hact + v))) continue;
        const double block = left.harm + layout::harmony_voice_span * v;
        tolvanek::copy_slots(*this, block + offset, block, bins);
        tolvanek::copy_slots(*this, block + offset + layout::harmony_overlap_add, block + layout::harmony_overlap_add, 2 * m);
        tolvanek::copy_slots(*this, block + offset + layout::harmony_queue, block + layout::harmony_queue, m);
    }
}

void TOLVANEK_Program::run_pending_frame() {
    if (!right_frame_pending) return;
    right_frame_pending = false;
    const double oqi = right.oqi;
    run_frame(right);
    if (truth(h_run)) harmony_frame(right);
    right.oqi = oqi;
}
