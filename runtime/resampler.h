// Band-limited resampling of a whole audio file (file_riff): a windowed sinc of 32 taps, its cutoff
// lowered to the new Nyquist frequency when the rate goes down.
#pragma once

#include <cstdint>

#include "runtime/audio_file.h"

namespace jsfx {

// Resamples `file` to `rate` (>= 1) frames per second; afterwards its rate is `rate` and its read
// position 0. False, and the file unchanged, when the file is empty of channels or rate, when the
// result would hold more than AudioFile::max_samples samples, or when memory runs out. Never throws.
bool resample_audio_file(AudioFile& file, int32_t rate);

}  // namespace jsfx
