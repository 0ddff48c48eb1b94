// Frequency and delay measurements for the pitch engine tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine_signal.h"

namespace engine_test {

// Phase (radians) of the component at `freq` in s[start, start + count): Hann-weighted demodulation,
// so that other components and the tone's negative-frequency image leak next to nothing.
inline double phase_at(const std::vector<double>& s, double freq, double rate, size_t start, size_t count) {
    double re = 0, im = 0;
    for (size_t j = 0; j < count; ++j) {
        const double weight =
            0.5 - 0.5 * std::cos(2 * pi * (static_cast<double>(j) + 0.5) / static_cast<double>(count));
        const double w = 2 * pi * freq * static_cast<double>(start + j) / rate;
        re += weight * s[start + j] * std::cos(w);
        im -= weight * s[start + j] * std::sin(w);
    }
    return std::atan2(im, re);
}

// Frequency of a steady tone near `guess` in s[start, start + 2 count): the phase drift against the
// guess between two consecutive windows of `count` samples (the guess must be within rate / (2 count)).
inline double frequency_near(const std::vector<double>& s, double guess, double rate, size_t start,
                             size_t count) {
    double drift = phase_at(s, guess, rate, start + count, count) - phase_at(s, guess, rate, start, count);
    drift -= 2 * pi * std::floor((drift + pi) / (2 * pi));
    return guess + drift * rate / (2 * pi * static_cast<double>(count));
}

inline double cents(double measured, double expected) { return 1200 * std::log2(measured / expected); }

// Root-mean-square of a - b over [start, end), relative to the RMS of b there.
inline double relative_error(const std::vector<double>& a, const std::vector<double>& b, size_t start,
                             size_t end) {
    double e = 0, r = 0;
    for (size_t i = start; i < end; ++i) {
        e += (a[i] - b[i]) * (a[i] - b[i]);
        r += b[i] * b[i];
    }
    return r > 0 ? std::sqrt(e / r) : std::sqrt(e);
}

// A guitar-like test signal: three plucked notes with decaying harmonics, each note faded in and
// out over 5 ms so that the signal holds nothing near the Nyquist frequency.
inline std::vector<double> plucked_phrase(double rate, size_t frames) {
    std::vector<double> s(frames, 0.0);
    const double notes[] = {196.0, 246.94, 329.63};
    const double note_len = 0.8, edge = 0.005;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const int which = static_cast<int>(std::fmod(t / note_len, 3.0));
        const double since = std::fmod(t, note_len);
        const double ramp = std::min({since / edge, (note_len - since) / edge, 1.0});
        const double envelope = std::sin(pi / 2 * ramp) * std::sin(pi / 2 * ramp);
        double v = 0;
        for (int h = 1; h <= 8; ++h)
            v += std::exp(-since * (1.5 + h)) / h * std::sin(2 * pi * notes[which] * h * t + 0.3 * h);
        s[i] = 0.3 * envelope * v;
    }
    return s;
}

// Bursts of 220 Hz, 4800 samples long with a Hann envelope, one every 12000 samples.
inline std::vector<double> tone_bursts(size_t frames) {
    std::vector<double> s(frames, 0.0);
    for (size_t i = 0; i < frames; ++i) {
        const double at = std::fmod(static_cast<double>(i), 12000.0);
        if (at < 4800)
            s[i] = 0.5 * std::pow(std::sin(pi * at / 4800), 2) * std::sin(2 * pi * 220 * i / 48000.0);
    }
    return s;
}

// Time centroid of the signal's energy in [start, start + count).
inline double energy_centre(const std::vector<double>& s, size_t start, size_t count) {
    double e = 0, te = 0;
    for (size_t i = start; i < start + count; ++i) {
        e += s[i] * s[i];
        te += static_cast<double>(i) * s[i] * s[i];
    }
    return te / e;
}

}  // namespace engine_test
