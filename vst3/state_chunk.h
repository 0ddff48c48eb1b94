// The state chunk "JSFXVST3": how the host saves and restores an instance (processor getState /
// setState) and shows a saved state in the controller (setComponentState).
//
// Layout, little-endian: "JSFXVST3", int32 version (1), int32 N, N x (int32 slider number, float64
// plain value), int32 B, B bytes of serialized program state, int32 bypass (0/1).
//
// Invariants: the chunk comes from outside and is read with bounds at every step: N at most
// max_chunk_sliders and B at most max_chunk_state_bytes (both compared unsigned), the state bytes
// collected in pieces as they arrive, so a short chunk that claims a large state never allocates it.
// A refused chunk changes nothing. The bypass field may be missing (off); bytes after it are ignored.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "vst3/abi/ibstream.h"
#include "vst3/edit_state.h"
#include "vst3/param_desc.h"
#include "vst3/shared.h"

namespace jsfx::vst3 {

inline constexpr char chunk_magic[8] = {'J', 'S', 'F', 'X', 'V', 'S', 'T', '3'};
inline constexpr int32_t chunk_version = 1;
inline constexpr uint32_t max_chunk_sliders = 4096;
inline constexpr uint32_t max_chunk_state_bytes = 64u * 1024u * 1024u;

// Reads one chunk from `stream`: appends its (slider number, value) pairs to `values` (not cleared
// first), fills `state` with the serialized program state and, when `bypass` is given, sets it from
// the bypass field (off when missing). False on a wrong magic, version 0, too many entries, too long a
// state, or any truncation before the bypass field; the outputs then hold what was read so far and
// are to be discarded.
bool parse_state(Steinberg::IBStream* stream, SliderValues& values, std::string& state, bool* bypass);

// [host thread, not audio] The processor's getState: runs the serialize section under the instance
// mutex, reads the slider of every description and writes the chunk with `bypass`. kResultFalse
// without a stream or an instance, or when the stream does not take every byte; kOutOfMemory.
Steinberg::tresult write_state_chunk(Shared* shared, const std::vector<ParamDesc>& descs, bool bypass,
                                     Steinberg::IBStream* stream);

// [host thread, not audio] The processor's setState: reads the chunk and, when it is sound, sets
// `bypass`, resets the edit history to a fresh index and restores sliders and serialized state under
// the instance mutex (audio calls meanwhile output silence). kResultFalse with nothing changed
// without a stream or an instance, or for a refused chunk; kOutOfMemory.
Steinberg::tresult read_state_chunk(Shared* shared, Steinberg::IBStream* stream, std::atomic<bool>& bypass);

// [caller holds the instance mutex] After a restore: runs the init section when it is armed, then the
// slider section; clears the program's automate and changed masks and its group-edit request (so the
// controller finds nothing of its own to report) and publishes the latency for the controller.
void settle_restored_program(Shared& shared);

// The program's slider values for `descs`, in their order. Throws std::bad_alloc.
SliderValues current_slider_values(Program& program, const std::vector<ParamDesc>& descs);

}  // namespace jsfx::vst3
