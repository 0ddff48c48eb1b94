// The frame engines' entry points, called by the channel path once per hop.
//
// Not built yet: every frame leaves the output queues as the reset left them, so the shifted, octave
// and harmony voices are silent and the Studio stream reads 0. The channel path, the dry band above the
// crossover and the reported latencies already behave as with the engines in place.
#include "effect/tolvanek_program.h"

void TOLVANEK_Program::analyze_frame(TolvanekChannel&, double) {}
void TOLVANEK_Program::pick_peaks(TolvanekChannel&, double) {}
void TOLVANEK_Program::shift_frame(TolvanekChannel&, double, double, double, double, double) {}
void TOLVANEK_Program::octave_frame(TolvanekChannel&) {}
void TOLVANEK_Program::pg_frame(TolvanekChannel&, double) {}
void TOLVANEK_Program::studio_frame(TolvanekChannel&, double) {}
double TOLVANEK_Program::studio_output_sample(TolvanekChannel&, double) { return 0; }
void TOLVANEK_Program::harmony_frame(TolvanekChannel&) {}
