// MIDI built-ins over the program's per-block event lists.
//
// midi_in holds the block's incoming events sorted by offset and midi_out the events sent during the
// block; both keep the capacity reserved at construction (Program::midi_event_capacity), so the audio
// thread never allocates: events past it are dropped. Program::set_midi_input is defined here.
#pragma once

#include "runtime/program.h"

namespace jsfx::builtins {

// midisend(offset, msg1, msg23) or midisend(offset, msg1, msg2, msg3): appends one event on bus
// `midi_bus` to midi_out, the offset clamped into the block. Returns msg1; 0 for any other argument
// count or when midi_out is full.
double midisend(Program& p, int count, double** args);

// midirecv(offset, msg1, msg23) or midirecv(offset, msg1, msg2, msg3), all results: consumes events of
// other buses and the first event of bus `midi_bus`, storing it. Returns 1 when an event was stored, 0
// when none was left or the argument count is wrong.
double midirecv(Program& p, int count, double** args);

}  // namespace jsfx::builtins
