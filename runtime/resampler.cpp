/*
 * Computes each output frame as a weighted sum of up to 32 input frames around its position in the
 * source. The result is built in a separate buffer and swapped in at the end, so every early
 * return leaves the file as it was.
 */
#include "runtime/resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace jsfx {

bool resample_audio_file(AudioFile& file, int32_t rate) {
    if (file.channels < 1 || file.sample_rate < 1 || rate < 1) return false;
    const auto ch = static_cast<std::size_t>(file.channels);
    const auto in_frames = static_cast<int64_t>(file.samples.size() / ch);
    const double from = file.sample_rate;
    const double to = rate;
    // For example, 441 frames from 44100 to 48000 give 480. The limit is checked while still a
    // double, before the conversion to an integer.
    const double out_frames_real = std::ceil(static_cast<double>(in_frames) * to / from);
    if (!(out_frames_real <= static_cast<double>(AudioFile::max_samples / ch))) return false;
    const auto out_frames = static_cast<std::size_t>(out_frames_real);

    std::vector<double> out;
    try {
        out.assign(out_frames * ch, 0.0);
    } catch (const std::exception&) {
        return false;
    }
    constexpr double pi = std::numbers::pi;
    const double step = from / to;
    // Cutoff relative to the input rate: 0.5 for 96000 to 48000, and 1 when the rate rises.
    const double k = std::min(to / from, 1.0);
    const double* in = file.samples.data();
    for (std::size_t i = 0; i < out_frames; ++i) {
        const double w = step * static_cast<double>(i);
        const auto a = static_cast<int64_t>(std::floor(w));
        double* frame = out.data() + i * ch;
        double weight_sum = 0.0;
        // The distance x runs from -16 up to just under 16, so the cosine window falls to 0 at its
        // edge.
        for (int64_t j = -15; j <= 16; ++j) {
            const int64_t b = a + j;
            if (b < 0 || b >= in_frames) continue;
            const double x = w - static_cast<double>(b);
            const double window = 0.5 + 0.5 * std::cos(pi * x / 16.0);
            const double t = pi * k * x;
            const double sinc = std::fabs(t) < 1e-12 ? 1.0 : std::sin(t) / t;
            const double weight = sinc * k * window;
            const double* source = in + static_cast<std::size_t>(b) * ch;
            for (std::size_t c = 0; c < ch; ++c) frame[c] += source[c] * weight;
            weight_sum += weight;
        }
        // Taps beyond either end of the file are skipped, so dividing by the sum of the weights
        // used keeps the level even there.
        if (weight_sum != 0.0)
            for (std::size_t c = 0; c < ch; ++c) frame[c] /= weight_sum;
        for (std::size_t c = 0; c < ch; ++c) frame[c] = static_cast<float>(frame[c]);  // single precision, as decoded
    }
    file.samples.swap(out);
    file.sample_rate = rate;
    file.read_position = 0;
    return true;
}

}  // namespace jsfx
