// Our reader of RIFF/WAVE files: PCM 16/24/32-bit, IEEE float 32/64-bit, plain or extensible.
//
// It never reads a whole file into memory: the chunk headers are walked with seeks and only the data
// chunk is read, in pieces, after the format and the sample cap have been checked.
#pragma once

#include <string>

#include "runtime/audio_file.h"

namespace jsfx {

enum class WavResult {
    decoded,       // `out` holds the file
    not_for_us,    // not a WAV file, or a format we leave to the platform decoder (8-bit PCM, ...)
    refused,       // a WAV file that is malformed (a chunk runs past the end) or above the sample cap
};

// Reads `path` into `out` (channels, rate, samples; read position 0). `out` is left empty unless the
// result is `decoded`. Never throws.
WavResult read_wav_file(const std::string& path, AudioFile& out);

}  // namespace jsfx
