// The file built-ins that move values: on handle 0 the serialize stream, from handle 1 up the audio
// files opened by file_open (runtime/audio_file.h).
//
// The serialize stream is Program::serialize_stream while the program host runs the serialize section:
// a plain sequence of 4-byte little-endian IEEE floats (no header, no count). Program::serialize_mode
// is 1 while it is written and 0 while it is read from Program::serialize_pos. Outside a serialize run
// there is no stream and handle 0 moves nothing.
//
// Handles are taken as value + 0.0001 truncated toward zero (NaN 0, saturated); a negative handle
// names nothing.
#pragma once

#include "runtime/program.h"

namespace jsfx::builtins {

// Handle 0: -1 while the stream is written; while it is read 1 when an unread byte remains, else 0;
// 0 without a stream. Handle >= 1: the samples left in that audio file. Negative: 0.
double file_avail(Program& p, double* handle);

// Handle 0 writing: appends *variable as a float, returns 1. Handle 0 reading: the next float into
// *variable and 1, or (fewer than 4 bytes left) the position moves to the end, *variable = 0, returns 0.
// Handle >= 1: the next sample of that audio file into *variable (1), or 0 at its end. Otherwise 0 and
// *variable unchanged.
double file_var(Program& p, double* handle, double* variable);

// Moves up to count values between memory slots offset, offset + 1, ... and the file (offset and count
// are value + 0.0001 truncated; offset must be >= 0, count >= 1, else 0). Writing, a slot past the
// memory writes 0; reading, a float for a slot past the memory is consumed and dropped, and the
// transfer stops when fewer than 4 bytes remain. From an audio file each sample goes to its slot (out of
// range: the spare slot) until the file ends. Returns the number of values moved.
double file_mem(Program& p, double* handle, double* offset, double* count);

}  // namespace jsfx::builtins
