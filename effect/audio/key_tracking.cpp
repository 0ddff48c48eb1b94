// Key tracking: per channel and block, the harmony voices' flags, ratios and bin limits from the
// tuner's pitch, the key and the scale.
//
// Not built yet: the voices stay as the reset left them (none sounds).
#include "effect/tolvanek_program.h"

void TOLVANEK_Program::track_key(TolvanekChannel&) {}
