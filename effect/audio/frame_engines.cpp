// The PG and Studio engines' entry points, called by the channel path once per hop.
//
// Not built yet: the PG frame leaves the main queue as the reset left it and the Studio stream reads 0,
// so those engines' main voices are silent. The channel path, the dry band above the crossover and the
// reported latencies already behave as with the engines in place.
#include "effect/tolvanek_program.h"

void TOLVANEK_Program::pg_frame(TolvanekChannel&, double) {}
void TOLVANEK_Program::studio_frame(TolvanekChannel&, double) {}
double TOLVANEK_Program::studio_output_sample(TolvanekChannel&, double) { return 0; }
