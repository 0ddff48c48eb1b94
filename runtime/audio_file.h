// Audio files opened by the script: decoded whole into memory by file_open and read sample by sample
// through file_var / file_mem / file_avail (runtime/serialize_stream.h).
//
// Invariants:
// - Program::audio_files[0] is never a file (handle 0 is the serialize stream); a new file takes the
//   lowest empty slot from 1 up, else a new slot at the end.
// - A file holds 1..64 channels, a sample rate of at least 1 and at most `max_samples` samples,
//   interleaved frame after frame, each of single-precision accuracy; read_position <= samples.size().
// - No built-in here throws: every failure is a refusal (-1, 0 or an unchanged variable).
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/program.h"

namespace jsfx {

class AudioFile {
public:
    static constexpr uint64_t max_samples = 100000000;  // all channels counted
    static constexpr int32_t max_channels = 64;

    int32_t channels = 0;
    int32_t sample_rate = 0;
    std::vector<double> samples;
    uint64_t read_position = 0;
};

namespace builtins {

// (name): decodes the file whose path is the text of string handle `name` and returns its handle
// (>= 1); -1 when the name is empty or names no string, or when the file cannot be decoded.
double file_open(Program& p, double* name);
// (handle): closes the file (its slot becomes free) and returns 0; -1 when no file is open there.
double file_close(Program& p, double* handle);
// (handle, channels, rate): when *channels holds the code 'rqsr' (1920037746) and *rate is above 0 and
// differs from the file's rate, resamples the file to that rate first; then stores the file's channel
// count and rate. Both become 0 when the handle names no file. Returns `channels`.
double* file_riff(Program& p, double* handle, double* channels, double* rate);

}  // namespace builtins
}  // namespace jsfx
