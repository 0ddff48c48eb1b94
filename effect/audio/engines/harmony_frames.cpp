// The harmony voices' hop: each running voice shifted from the analysis the channel's frame has just
// made, into its own block of the channel's harmony area.
//
// Voice v's block starts at `.harm` + 16384 v: rotations at +0 (bins 0 to k), overlap-add at +8200
// (2 m slots), output queue at +12296 (m slots). A voice that is not running is skipped; its block was
// cleared by the key tracking when it last started.
#include "effect/audio/engine_layout.h"
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::mem;

namespace layout = tolvanek::layout;

void TOLVANEK_Program::harmony_frame(TolvanekChannel& ch) {
    for (int v = 0; v < 3; ++v) {
        if (!jsfx::script::truth(mem(*this, ch.hact + v))) continue;
        const double block = ch.harm + layout::harmony_voice_span * v;
        shift_frame(ch, mem(*this, ch.hrt + v), mem(*this, ch.hkp + v), block, block + layout::harmony_overlap_add,
                    block + layout::harmony_queue);
    }
}
