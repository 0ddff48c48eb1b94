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
#include "effect/audio/engine_layout.h"
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::eq;
using jsfx::script::mem;
using jsfx::script::truth;
namespace layout = tolvanek::layout;

bool TOLVANEK_Program::defer_right_frame() {
    if (calm_input[1] < n || !(mem(*this, ws + n - 2 * m) == 0)) return false;
    const bool ld = eq(eng_now, 0) || eq(eng_now, layout::ld0_engine);
    const bool main_voice = (ld && (!truth(oct_on) || truth(main_sh))) || eq(eng_now, layout::pg_engine);
    const bool octave_voice = truth(oct_on);
    bool any = main_voice || octave_voice;
    // The first sample of every queue the frame refreshes.
    if (main_voice) mem(*this, right.oq) = mem(*this, right.ola);
    if (octave_voice) mem(*this, right.oq2) = mem(*this, right.ola2);
    if (truth(h_run))
        for (int v = 0; v < 3; ++v) {
            if (!truth(mem(*this, right.hact + v))) continue;
            const double block = right.harm + layout::harmony_voice_span * v;
            mem(*this, block + layout::harmony_queue) = mem(*this, block + layout::harmony_overlap_add);
            any = true;
        }
    if (!any) return false;  // not reached: every frame refreshes a queue
    right.oqi = 0;
    right_frame_pending = true;
    return true;
}

void TOLVANEK_Program::run_pending_frame() {
    if (!right_frame_pending) return;
    right_frame_pending = false;
    const double oqi = right.oqi;
    run_frame(right);
    if (truth(h_run)) harmony_frame(right);
    right.oqi = oqi;
}
