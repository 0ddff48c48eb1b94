// The inner loop that runs a program's sections over one chunk of audio, for the plug-in shell and the
// offline host alike.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/program_host.h"

namespace jsfx {

// [audio thread] A chunk's start: runs the init section when armed, takes the denormal offset (0 when
// `ext_nodenorm` is above 0.5, else 1e-16) that the chunk adds to every input sample, then sets the
// block length and `used_inputs` channels, runs the slider section when sliders changed, hands the
// program `events` (null: none) as its MIDI input and runs the block section. Returns the offset.
double begin_program_block(ProgramHost& h, int32_t used_inputs, int32_t n, const std::vector<MidiEvent>* events);

// [audio thread] Runs begin_program_block and then the sample section n times over in[0..ni-1] ->
// out[0..no-1] (each n samples long; an output may be its input). Channels the program does not
// produce are passed through from the input or zeroed. `events` (null: none) is the chunk's MIDI
// input; `events_out` (null: none) receives the program's MIDI output. Allocates nothing while the
// event lists stay within their capacity.
void run_program_block(ProgramHost& h, const double* const* in, int32_t ni, double* const* out, int32_t no,
                       int32_t n, const std::vector<MidiEvent>* events, std::vector<MidiEvent>* events_out);

}  // namespace jsfx
