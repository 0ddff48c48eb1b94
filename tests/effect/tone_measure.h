// Tone measurements for the pitch-engine tests: the complex amplitude of one component through a Hann
// window (other components a few window bins away fall below -80 dB), and a frequency from the phase
// advance of that component between two windows.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace engine_test {

// Complex amplitude of the component at `freq` in s[start, start + count), phase referenced to sample 0.
inline std::complex<double> tone_at(const std::vector<double>& s, double freq, double rate, size_t start,
                                    size_t count) {
    const double two_pi = 6.283185307179586;
    std::complex<double> acc = 0;
    double weight = 0;
    for (size_t i = 0; i < count; ++i) {
        const double w = 0.5 - 0.5 * std::cos(two_pi * static_cast<double>(i) / static_cast<double>(count));
        const double t = static_cast<double>(start + i);
        acc += w * s[start + i] * std::polar(1.0, -two_pi * freq * t / rate);
        weight += w;
    }
    return 2.0 * acc / weight;
}

inline double level_at(const std::vector<double>& s, double freq, double rate, size_t start, size_t count) {
    return std::abs(tone_at(s, freq, rate, start, count));
}

// Frequency of the component near `nominal`: its phase advance from a window at `start` to one `count`
// samples later (two adjacent windows of `count` samples).
inline double frequency_near(const std::vector<double>& s, double nominal, double rate, size_t start,
                             size_t count) {
    const double two_pi = 6.283185307179586;
    const std::complex<double> a = tone_at(s, nominal, rate, start, count);
    const std::complex<double> b = tone_at(s, nominal, rate, start + count, count);
    const double turn = std::arg(b / a);  // within (-pi, pi]: the drift over `count` samples
    return nominal + turn / two_pi * rate / static_cast<double>(count);
}

inline double cents(double f, double reference) { return 1200 * std::log2(f / reference); }

}  // namespace engine_test
