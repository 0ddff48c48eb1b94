// The platform's audio decoder: every file our own WAV reader does not take (8-bit PCM and other WAV
// codings, AIFF, FLAC, Ogg, MP3, ...). Here it is libsndfile; a macOS port puts Core Audio's
// ExtAudioFile behind the same call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jsfx::platform {

struct DecodedAudio {
    int32_t channels = 0;
    int32_t sample_rate = 0;
    std::vector<double> samples;  // interleaved, each a 32-bit float from the decoder
};

// Decodes the whole file at `path` as interleaved 32-bit floats, 4096 frames at a time. False (and
// `out` empty) when the path is a folder or cannot be opened or decoded, when the file has no samples,
// not 1..max_channels channels or a rate below 1, or when it holds more than `max_samples` samples
// (refused before reading when the length is known). Never throws.
bool decode_audio_file(const std::string& path, int32_t max_channels, uint64_t max_samples, DecodedAudio& out);

}  // namespace jsfx::platform
