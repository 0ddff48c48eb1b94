// Guards the peak-locked shift and resynthesis: ratio 1 passes a burst unchanged exactly 2m - 1 samples
// late, shifted sines land on the ratio's frequency within a tenth of a cent at their input level (LD
// and LD0, and at 44.1 and 96 kHz), and the shift's own rules: whole-bin moves, source bins above the
// limit and targets past 0.45 n dropped, an empty frame clearing the rotations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "hosting/offline_host.h"
#include "engine_signal.h"
#include "runtime/slots.h"
#include "tone_measure.h"

namespace {

using engine_test::cents;
using engine_test::db;
using engine_test::dump;
using jsfx::script::mem;

// A Hann-shaped burst of two partials well below the crossover, starting at `at`.
std::vector<double> burst(size_t frames, size_t at, size_t length, double rate) {
    std::vector<double> s(frames, 0.0);
    for (size_t i = 0; i < length && at + i < frames; ++i) {
        const double t = static_cast<double>(i);
        const double envelope = 0.5 - 0.5 * std::cos(2 * engine_test::pi * t / static_cast<double>(length));
        s[at + i] = envelope * (0.4 * std::sin(2 * engine_test::pi * 440 * t / rate) +
                                0.3 * std::sin(2 * engine_test::pi * 1230 * t / rate));
    }
    return s;
}

// Energy of (out - the input delayed by `delay` through the crossover's two bands) against the latter,
// in dB; `reference` lends its crossover coefficients and two free state blocks.
double error_against_delayed(TOLVANEK_Program& reference, const std::vector<double>& in,
                             const std::vector<double>& out, int delay) {
    TOLVANEK_Program& p = reference;
    for (int i = 0; i < 40; ++i) mem(p, p.fb + i) = 0;
    double error = 0, signal = 0;
    for (size_t t = 0; t < in.size(); ++t) {
        const double x = t >= static_cast<size_t>(delay) ? in[t - delay] : 0.0;
        const double expected = p.crossover_filter(p.xob, p.fb, x) + p.crossover_filter(p.xob + 25, p.fb + 20, x);
        error += (out[t] - expected) * (out[t] - expected);
        signal += expected * expected;
    }
    return 10 * std::log10(error / signal);
}

struct LatencyCase {
    double rate;
    int latency;
};

class RatioOne : public ::testing::TestWithParam<LatencyCase> {};

TEST_P(RatioOne, IsTransparentWithExactlyTheLatency) {
    const LatencyCase& c = GetParam();
    tolvanek::OfflineHost host(c.rate);
    host.program().ext_nodenorm = 1;
    const size_t frames = static_cast<size_t>(c.rate * 0.3);
    const std::vector<double> in = burst(frames, frames / 2, frames / 4, c.rate);
    const std::vector<double> out = engine_test::render(host, in);
    tolvanek::OfflineHost reference(c.rate);
    EXPECT_LT(error_against_delayed(reference.program(), in, out, c.latency), -100) << dump("ratio1", out);
    for (int off : {-1, 1}) EXPECT_GT(error_against_delayed(reference.program(), in, out, c.latency + off), -30);
}

INSTANTIATE_TEST_SUITE_P(Rates, RatioOne, ::testing::Values(LatencyCase{48000, 1023}, LatencyCase{96000, 2047}),
                         [](const auto& info) { return "at" + std::to_string(static_cast<int>(info.param.rate)); });

struct ShiftCase {
    double rate, engine, semitones, expected_hz;
};

class ShiftedSine : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftedSine, LandsOnItsRatioAtItsLevel) {
    const ShiftCase& c = GetParam();
    tolvanek::OfflineHost host(c.rate);
    host.set_slider(5, c.engine);
    host.set_slider(1, c.semitones);
    // Steady after one frame and the latency; measured over 2 x 24 hops.
    const size_t hop = c.rate > 64000 ? 1024 : 512;
    const size_t start = 24 * hop, window = 24 * hop;
    const std::vector<double> in = engine_test::sine(220, c.rate, start + 2 * window + hop, 0.5);
    const std::vector<double> out = engine_test::render(host, in);
    const double exact = 220 * std::pow(2.0, c.semitones / 12);
    const double f = engine_test::frequency_near(out, exact, c.rate, start, window);
    EXPECT_NEAR(cents(f, exact), 0, 0.1) << f << " Hz; " << dump("shifted", out);
    EXPECT_NEAR(cents(f, c.expected_hz), 0, 0.1);
    EXPECT_NEAR(db(engine_test::level_at(out, exact, c.rate, start, 2 * window) / 0.5), 0, 0.1);
    EXPECT_LT(engine_test::level_at(out, 220, c.rate, start, 2 * window), 0.5e-3);  // nothing of the input left
}

INSTANTIATE_TEST_SUITE_P(LdAndLd0, ShiftedSine,
                         ::testing::Values(ShiftCase{48000, 0, 7, 329.63}, ShiftCase{48000, 0, -5, 164.81},
                                           ShiftCase{48000, 0, 12, 440.00}, ShiftCase{48000, 1, 7, 329.63},
                                           ShiftCase{48000, 1, -5, 164.81}, ShiftCase{48000, 1, 12, 440.00},
                                           ShiftCase{44100, 0, 3, 261.63}, ShiftCase{96000, 0, -12, 110.00}),
                         [](const auto& info) {
                             const ShiftCase& c = info.param;
                             const int semitones = static_cast<int>(c.semitones);
                             return std::string(c.engine == 0 ? "LD" : "LD0") + "_at" +
                                    std::to_string(static_cast<int>(c.rate)) + (semitones < 0 ? "_down" : "_up") +
                                    std::to_string(std::abs(semitones));
                         });

// A program with one steady 220 Hz frame analysed on its left channel, for the shift's own rules.
struct AnalysedFrame {
    tolvanek::OfflineHost host{48000};
    TOLVANEK_Program& p = host.program();
    AnalysedFrame() {
        host.begin_block(64);  // bin limits for ratio 1
        for (int round = 0; round < 2; ++round) {  // two frames: the second measures a true phase advance
            for (int i = 0; i < 8192; ++i)
                mem(p, p.left.in + i) = 0.5 * std::sin(2 * engine_test::pi * 220 * (i + 512.0 * round) / 48000);
            p.left.lpos = 0;
            p.analyze_frame(p.left, 0);
            p.pick_peaks(p.left, p.mx * 0.0001);
        }
    }
    // The peak index whose bin is the frame's largest magnitude.
    double main_peak() {
        double best = 0;
        for (double j = 0; j < p.npk; j += 1)
            if (mem(p, p.mag + mem(p, p.pkl + j)) > mem(p, p.mag + mem(p, p.pkl + best))) best = j;
        return best;
    }
    double energy(double base, double from, double to) {
        double e = 0;
        for (double i = from; i <= to; i += 1) e += mem(p, base + i) * mem(p, base + i);
        return e;
    }
};

TEST(PeakShift, PeaksMoveByWholeBinsAndCarryTheirRotation) {
    AnalysedFrame f;
    TOLVANEK_Program& p = f.p;
    const double j = f.main_peak();
    const double bin = mem(p, p.pkl + j);
    EXPECT_EQ(bin, 38);  // 220 Hz lies at bin 37.55
    for (double b = 0; b <= p.left.ka; b += 1) mem(p, p.left.rot + b) = 0.25;
    p.shift_frame(p.left, 2, p.kp, p.left.rot, p.left.ola, p.left.oq);
    EXPECT_EQ(mem(p, p.pks + j), 38);  // floor(220 * 8192 / 48000 + 0.5)
    const double turn = 0.25 + mem(p, p.inst + bin) * 512;
    EXPECT_NEAR(mem(p, p.pkr + j), turn, 1e-12);
    EXPECT_NEAR(mem(p, p.inst + bin), 2 * engine_test::pi * 220 / 48000, 1e-6);  // 0.06 cent
    // Every bin of the peak's region remembers the peak's rotation.
    for (double h = 0; h <= p.left.ka; h += 1) {
        if (mem(p, p.own + h) == j) {
            ASSERT_EQ(mem(p, p.left.rot + h), mem(p, p.pkr + j)) << h;
        }
    }
    // The shifted spectrum sits around bin 76, the resynthesis starts the queue.
    EXPECT_GT(f.energy(p.yr, 70, 82) + f.energy(p.yi, 70, 82), 0.99 * (f.energy(p.yr, 0, p.k) + f.energy(p.yi, 0, p.k)));
    EXPECT_EQ(p.left.oqi, 0);
}

// Both cases move every region of the steady partial by the same number of bins, so the shifted
// spectrum's energy is exactly that of the source bins that may contribute.
TEST(PeakShift, SourceBinsAboveTheLimitAndTargetsPastTheBandAreDropped) {
    struct Case {
        double ratio, limit;
        double last_source;  // highest source bin that contributes
    } const cases[] = {
        {1.5, 30, 30},    // limit below the partial's bin 38: only its lower skirt is shifted
        {98.2, 608, 36},  // regions move by 3650 bins: bin 36 lands at 3686 (< 0.45 n = 3686.4), bin 37 past it
    };
    for (const Case& c : cases) {
        AnalysedFrame f;
        TOLVANEK_Program& p = f.p;
        p.shift_frame(p.left, c.ratio, c.limit, p.left.rot, p.left.ola, p.left.oq);
        for (double j = 1; j < p.npk; j += 1) ASSERT_EQ(mem(p, p.pks + j), mem(p, p.pks)) << c.ratio;
        const double expected = f.energy(p.mag, 0, c.last_source);
        EXPECT_NEAR(f.energy(p.yr, 0, p.k) + f.energy(p.yi, 0, p.k), expected, 1e-9 * expected) << c.ratio;
        EXPECT_LT(expected, 0.1 * f.energy(p.mag, 0, p.left.ka)) << c.ratio;  // most of the partial is gone
    }
}

TEST(PeakShift, AnEmptyFrameClearsTheRotationsAndPlaysOnlyTheTail) {
    AnalysedFrame f;
    TOLVANEK_Program& p = f.p;
    p.shift_frame(p.left, 1.5, p.kp, p.left.rot, p.left.ola, p.left.oq);
    ASSERT_GT(f.energy(p.left.ola, 0, 511), 0);
    const double tail = f.energy(p.left.ola, 0, 511);
    for (double b = 0; b <= p.left.ka; b += 1) mem(p, p.left.rot + b) = 3.0;
    mem(p, p.left.rot + p.left.ka + 1) = 7.0;  // past the analysed bins: untouched
    p.npk = 0;
    p.shift_frame(p.left, 1.5, p.kp, p.left.rot, p.left.ola, p.left.oq);
    EXPECT_EQ(f.energy(p.left.rot, 0, p.left.ka), 0.0);
    EXPECT_EQ(mem(p, p.left.rot + p.left.ka + 1), 7.0);
    EXPECT_NEAR(f.energy(p.left.oq, 0, 511), tail, 1e-12 * tail);  // the previous frame's tail, nothing new
    EXPECT_EQ(f.energy(p.left.ola, 0, 1023), 0.0);
}

}  // namespace
