// The "LD"/"LD0" frames: analysis, peaks and the shifts of the main voice and, in octave mode, of the
// octave voice, all from the one analysis of the hop.
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

// One "LD"/"LD0" hop of the main voice as a single routine (the channel path runs the same steps).
void TOLVANEK_Program::ld_frame(TolvanekChannel& ch) {
    analyze_frame(ch, 0);
    pick_peaks(ch, mx * 0.0001);
    shift_frame(ch, rr, kp, ch.rot, ch.ola, ch.oq);
}

// The "LD"/"LD0" hop in octave mode: one analysis, the main voice shifted only when it is (otherwise
// the channel path plays the dry low band in its place), then the octave voice.
void TOLVANEK_Program::octave_frame(TolvanekChannel& ch) {
    analyze_frame(ch, 0);
    pick_peaks(ch, mx * 0.0001);
    if (jsfx::script::truth(main_sh)) shift_frame(ch, rr, kp, ch.rot, ch.ola, ch.oq);
    shift_frame(ch, rr2, kp2, ch.rot2, ch.ola2, ch.oq2);
}
