// Guards the PG engine: the max-heap's tie rules, the phase integration on small hand-made spectra
// (restart from the strongest bin, time integration, the order of equal priorities), the pitch and the
// latency of the main voice, and the octave and harmony voices arriving with the main voice.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "hosting/offline_host.h"
#include "engine_signal.h"
#include "pitch_measure.h"
#include "runtime/slots.h"

namespace {

using engine_test::cents;
using engine_test::dump;
using engine_test::pi;
using engine_test::sine;
using jsfx::script::mem;

struct Entry {
    double priority, code;
};

std::vector<double> pop_order(TOLVANEK_Program& p, std::initializer_list<Entry> entries) {
    p.hn = 0;
    for (const Entry& e : entries) p.heap_push(e.priority, e.code);
    std::vector<double> codes;
    while (p.hn > 0) codes.push_back(p.heap_pop());
    return codes;
}

TEST(PgHeap, TieRules) {
    tolvanek::OfflineHost host(48000);
    TOLVANEK_Program& p = host.program();
    struct Case {
        const char* rule;
        std::initializer_list<Entry> pushed;
        std::vector<double> popped;
    } const cases[] = {
        {"largest first", {{1, 10}, {4, 11}, {2, 12}, {8, 13}, {3, 14}}, {13, 11, 14, 12, 10}},
        // The third entry stops below its equal parent; after the first pop it is the last entry,
        // moves to the root and stays there (equal priorities never swap).
        {"equal priorities never swap", {{5, 1}, {5, 2}, {5, 3}}, {1, 3, 2}},
        {"a pushed entry stops below an equal parent", {{3, 1}, {7, 2}, {7, 3}}, {2, 3, 1}},
        // After the first pop the root's children are equal: the sift-down takes the left one.
        {"left child between equal children", {{9, 1}, {5, 2}, {5, 3}, {1, 4}}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) EXPECT_EQ(pop_order(p, c.pushed), c.popped) << c.rule;
    EXPECT_EQ(p.hkey, 4) << "the last popped code stays in hkey";
}

// A hand-made frame of ten bins for the phase integration: `.ka` = 8, everything above 0 magnitude is
// significant (tolerance 4e-4), and the previous frame as given.
struct HandFrame {
    tolvanek::OfflineHost host{48000};
    TOLVANEK_Program& p = host.program();
    TolvanekChannel& ch = p.left;
    HandFrame(std::initializer_list<double> magnitudes, std::initializer_list<double> phases) {
        ch.ka = 8;
        p.kp = 100;
        p.mx = 4;
        int i = 0;
        for (double v : magnitudes) mem(p, p.mag + i++) = v;
        i = 0;
        for (double v : phases) mem(p, p.ph + i++) = v;
        for (int b = 0; b < 10; ++b) mem(p, p.inst + b) = 0.01 * b;
    }
    void previous(int bin, double magnitude, double phase, double scaled_frequency) {
        mem(p, ch.magp + bin) = magnitude;
        mem(p, ch.ppv + bin) = phase;
        mem(p, ch.tgp + bin) = scaled_frequency;
    }
    double pp(int bin) { return mem(p, p.pp + bin); }
};

double wrapped(double x) { return x - 2 * pi * std::floor((x + pi) / (2 * pi)); }

const std::initializer_list<double> two_equal_maxima = {0, 0, 1, 2, 2, 1, 0, 0, 0, 0};
const std::initializer_list<double> phases_across_the_wrap = {0, 0, 2.5, 3.0, -3.0, -2.5, 0, 0, 0, 0};

TEST(PgPhases, RestartFromTheLowestOfEqualStrongestBins) {
    HandFrame f(two_equal_maxima, phases_across_the_wrap);  // no previous frame: the heap starts empty
    f.p.pg_integrate_phases(f.ch, 1.5);
    const double across = 3.0 + wrapped(-6.0);  // bin 4 reached from bin 3 across the wrap
    EXPECT_DOUBLE_EQ(f.pp(3), 3.0) << "bin 3 restarts from its own phase, not bin 4";
    EXPECT_DOUBLE_EQ(f.pp(4), across);
    EXPECT_DOUBLE_EQ(f.pp(2), 2.5);
    EXPECT_DOUBLE_EQ(f.pp(5), across + 0.5) << "bin 5 follows bin 4";
    for (int b : {0, 1, 6, 7, 8, 9}) {
        EXPECT_EQ(f.pp(b), 0) << b;
        EXPECT_EQ(mem(f.p, f.p.done + b), 1) << b;
    }
}

TEST(PgPhases, TimeIntegrationFromThePreviousFrame) {
    HandFrame f(two_equal_maxima, phases_across_the_wrap);
    f.previous(3, 2, 0.1, 0.02);
    f.p.pg_integrate_phases(f.ch, 1.5);
    const double from_time = 0.1 + (1.5 * 0.03 + 0.02) * 512 / 2;  // trapezoid over the hop
    EXPECT_DOUBLE_EQ(f.pp(3), from_time);
    EXPECT_DOUBLE_EQ(f.pp(4), from_time + wrapped(-6.0));
    EXPECT_DOUBLE_EQ(f.pp(2), from_time - 0.5);
    EXPECT_DOUBLE_EQ(f.pp(5), from_time + wrapped(-6.0) + 0.5);
}

TEST(PgPhases, EqualPreviousPrioritiesPopInTheirOrder) {
    // Bins 3 and 4 both had magnitude 2: bin 3's previous entry pops first, its current entry (also 2)
    // goes below bin 4's previous entry, so bin 4 is integrated along time too, not from bin 3.
    HandFrame f(two_equal_maxima, phases_across_the_wrap);
    f.previous(3, 2, 0.1, 0.02);
    f.previous(4, 2, -0.4, 0.05);
    f.p.pg_integrate_phases(f.ch, 1.5);
    EXPECT_DOUBLE_EQ(f.pp(3), 0.1 + (1.5 * 0.03 + 0.02) * 256);
    EXPECT_DOUBLE_EQ(f.pp(4), -0.4 + (1.5 * 0.04 + 0.05) * 256);
    EXPECT_DOUBLE_EQ(f.pp(2), f.pp(3) - 0.5);
    EXPECT_DOUBLE_EQ(f.pp(5), f.pp(4) + 0.5);
}

TEST(PgPhases, WeakAndOutOfLimitBinsSettleAtZero) {
    HandFrame f({0, 3e-4, 1, 2, 1, 2, 1, 0, 0, 0}, {0, 1, 2, 3, -3, -2, -1, 0, 0, 0});
    f.p.kp = 4;
    f.p.pg_integrate_phases(f.ch, 1);
    EXPECT_EQ(f.pp(1), 0) << "at or below the tolerance";
    EXPECT_EQ(f.pp(5), 0) << "above the bin limit";
    EXPECT_EQ(f.pp(6), 0);
    EXPECT_DOUBLE_EQ(f.pp(3), 3);
}

// The PG engine's output, both channels fed the same signal.
std::vector<double> render_pg(const std::vector<double>& in,
                              std::initializer_list<std::pair<int, double>> sliders, double engine = 2) {
    tolvanek::OfflineHost host(48000, 512);
    host.set_slider(5, engine);
    for (const auto& [number, value] : sliders) host.set_slider(number, value);
    std::vector<double> out = engine_test::render(host, in);
    EXPECT_EQ(host.program().pdc_delay, 1023);
    return out;
}

TEST(PgEngine, ShiftedSineIsInTune) {
    for (double semitones : {7.0, -5.0, 12.0}) {
        const std::vector<double> out = render_pg(sine(220, 48000, 33600), {{1, semitones}});
        const double expected = 220 * std::pow(2.0, semitones / 12);
        const double measured = engine_test::frequency_near(out, expected, 48000, 14400, 9600);
        EXPECT_NEAR(cents(measured, expected), 0, 0.1) << semitones << " semitones: " << measured << " Hz";
        EXPECT_NEAR(engine_test::amplitude_at(out, expected, 48000, 14400, 19200), 0.5, 0.05) << semitones;
    }
}

TEST(PgEngine, RatioOneArrivesWithTheDryPathDelayedByTheLatency) {
    // Mix 0 % gives the crossover's two bands of the input delayed by 1023 samples. PG at pitch 0 puts
    // each burst there; only its phase may differ (the time integration starts from the first frames).
    const std::vector<double> in = engine_test::tone_bursts(48000);
    const std::vector<double> pg = render_pg(in, {{1, 0}});
    const std::vector<double> dry = render_pg(in, {{9, 0}}, 0);
    for (size_t burst = 12000; burst < in.size(); burst += 12000) {
        EXPECT_NEAR(engine_test::energy_centre(pg, burst, 12000),
                    engine_test::energy_centre(dry, burst, 12000), 5.0)
            << burst;
        EXPECT_NEAR(engine_test::amplitude_at(pg, 220, 48000, burst + 2400, 2400),
                    engine_test::amplitude_at(dry, 220, 48000, burst + 2400, 2400), 0.01)
            << burst << ": " << dump("pg_ratio1", pg) << " " << dump("pg_ratio1_dry", dry);
    }
}

TEST(PgEngine, OctaveAndHarmonyVoicesArriveWithTheMainVoice) {
    // At pitch -12 the octave above and a harmony voice of +12 have ratio 1: in LD they are the input
    // delayed by the latency, and in PG, shifted from the same analysis, they must be the same samples.
    struct Case {
        const char* voice;
        std::initializer_list<std::pair<int, double>> sliders;
    } const cases[] = {
        {"octave", {{1, -12}, {3, 1}, {4, 100}}},
        {"harmony", {{1, -12}, {10, 1}, {13, 12}, {14, 0}, {15, 0}, {18, 100}}},
    };
    const std::vector<double> in = engine_test::tone_bursts(36000);
    for (const Case& c : cases) {
        const std::vector<double> pg = render_pg(in, c.sliders);
        const std::vector<double> ld = render_pg(in, c.sliders, 0);
        EXPECT_NEAR(engine_test::energy_centre(ld, 12000, 12000),
                    engine_test::energy_centre(in, 12000, 12000) + 1023, 40)
            << c.voice;
        EXPECT_LT(engine_test::relative_error(pg, ld, 0, in.size()), 1e-9)
            << c.voice << ": " << dump("pg_voice", pg) << " " << dump("ld_voice", ld);
    }
}

TEST(PgEngine, LongRunsAtTheExtremeRatiosStayFiniteAndLevel) {
    for (double semitones : {15.0, -15.0}) {
        tolvanek::OfflineHost host(48000, 512);
        host.set_slider(5, 2);
        host.set_slider(1, semitones);
        const std::vector<double> tone = sine(220, 48000, 24000);
        const double expected = 220 * std::pow(2.0, semitones / 12);
        double first = 0, last = 0;
        for (int block = 0; block < 4; ++block) {
            const std::vector<double> out = engine_test::render(host, tone);
            for (double v : out) ASSERT_TRUE(std::isfinite(v));
            const double level = engine_test::amplitude_at(out, expected, 48000, 4800, 19200);
            if (block == 1) first = level;
            last = level;
        }
        EXPECT_NEAR(first, 0.5, 0.05) << semitones;
        EXPECT_NEAR(last, first, 0.01 * first) << semitones;
    }
}

}  // namespace
