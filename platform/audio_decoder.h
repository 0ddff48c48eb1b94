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

enum class DecodeResult {
    decoded,
    refused,     // not a regular file, cannot be opened or decoded, no samples, outside the limits
    ends_early,  // the data ends before the file's header says (a truncated file)
};

// Decodes the whole file at `path` as interleaved 32-bit floats, 4096 frames at a time. Refused (and
// `out` empty) when the path is not a regular file or cannot be opened or decoded, when the file has no
// samples, not 1..max_channels channels or a rate below 1, or when it holds more than `max_samples`
// samples (refused before reading when the length is known). A file whose chunks (RIFF, AIFF) run past
// its end, or that gives fewer frames than its header announces, ends early: `out` is empty then too.
// Never throws, never blocks on the path (a FIFO is refused).
DecodeResult decode_audio_file(const std::string& path, int32_t max_channels, uint64_t max_samples,
                               DecodedAudio& out);

}  // namespace jsfx::platform
