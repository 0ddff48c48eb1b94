// The inner loop that runs a program's sections over one chunk of audio, for the plug-in shell and the
// offline host alike.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/program_host.h"

namespace jsfx {

// [audio thread] Runs the init section when armed, the slider section when sliders changed, the
// block section once and the sample section n times over in[0..ni-1] -> out[0..no-1] (each n
// samples long). Channels the program does not produce are passed through from the input or
// zeroed. `events` (null: none) is the chunk's MIDI input; `events_out` (null: none) receives the
// program's MIDI output. Allocates nothing while the event lists stay within their capacity.
void run_program_block(ProgramHost& h, double* const* in, int32_t ni, double* const* out, int32_t no, int32_t n,
                       const std::vector<MidiEvent>* events, std::vector<MidiEvent>* events_out);

}  // namespace jsfx
