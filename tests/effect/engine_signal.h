// Signal helpers for the engine tests: test tones, a least-squares amplitude measurement, and a dump
// of a failing signal to a file so the fault can be looked at.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hosting/offline_host.h"

namespace engine_test {

constexpr double pi = 3.141592653589793;

inline std::vector<double> sine(double freq, double rate, size_t frames, double amplitude = 0.5) {
    std::vector<double> s(frames);
    for (size_t i = 0; i < frames; ++i) s[i] = amplitude * std::sin(2 * pi * freq * static_cast<double>(i) / rate);
    return s;
}

// Amplitude of the component at `freq` in s[start, start + count): least squares against sin and cos
// (exact for a steady tone when the window holds whole periods).
inline double amplitude_at(const std::vector<double>& s, double freq, double rate, size_t start, size_t count) {
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (size_t i = start; i < start + count; ++i) {
        const double w = 2 * pi * freq * static_cast<double>(i) / rate;
        const double a = std::sin(w), b = std::cos(w);
        ss += a * a;
        sc += a * b;
        cc += b * b;
        ys += s[i] * a;
        yc += s[i] * b;
    }
    const double det = ss * cc - sc * sc;
    const double ka = (ys * cc - yc * sc) / det;
    const double kb = (yc * ss - ys * sc) / det;
    return std::sqrt(ka * ka + kb * kb);
}

inline double db(double ratio) { return 20 * std::log10(ratio); }

// Writes one value per line to <tmp>/<name>.txt and returns the path (for failure messages).
inline std::string dump(const std::string& name, const std::vector<double>& s) {
    const std::string path = ::testing::TempDir() + name + ".txt";
    if (FILE* f = std::fopen(path.c_str(), "w")) {
        for (double v : s) std::fprintf(f, "%.17g\n", v);
        std::fclose(f);
    }
    return path;
}

// Runs a mono signal through both channels; returns the left output.
inline std::vector<double> render(tolvanek::OfflineHost& host, const std::vector<double>& in) {
    std::vector<double> left(in), right(in);
    host.process(left.data(), right.data(), left.data(), right.data(), static_cast<int64_t>(in.size()));
    return left;
}

}  // namespace engine_test
