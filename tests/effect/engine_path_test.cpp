// Guards the channel path at signal level: the dry ring's delay across its wrap, the cut filters'
// response, the crossover's split and sum, the dry band above it, and the output's safety against
// non-finite input and out-of-range sliders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "hosting/offline_host.h"
#include "engine_signal.h"
#include "runtime/slots.h"

namespace {

using engine_test::amplitude_at;
using engine_test::db;
using engine_test::dump;
using engine_test::sine;

// The crossover split of one signal, run on a separate program's spare slots: the reference path.
struct ReferenceSplit {
    tolvanek::OfflineHost host{48000};
    double low_state, high_state;
    ReferenceSplit() {
        TOLVANEK_Program& p = host.program();
        low_state = p.fb;  // the FFT work frame is free between frames
        high_state = p.fb + 20;
        for (int i = 0; i < 40; ++i) jsfx::script::mem(p, p.fb + i) = 0;
    }
    double low(double x) { return host.program().crossover_filter(host.program().xob, low_state, x); }
    double high(double x) { return host.program().crossover_filter(host.program().xob + 25, high_state, x); }
};

struct DelayCase {
    double engine;
    int32_t low_delay, high_delay;
};

TEST(EngineDryRing, DelaysExactlyTheLatencyAcrossTheRingWrap) {
    // Impulses around the places where the read position (write - lat) and the write position wrap.
    const DelayCase cases[] = {{0, 1023, 1023}, {1, 1023, 0}, {3, 6208, 6208}};
    for (const DelayCase& c : cases) {
        tolvanek::OfflineHost host(48000, 512);
        host.program().ext_nodenorm = 1;  // the input reaches the rings unchanged
        host.set_slider(5, c.engine);
        host.set_slider(9, 0);  // mix 0: the output is the crossover's low plus high band of the dry path
        std::vector<double> in(23000, 0.0);
        for (int at : {1, 15350, 15359, 15361, 15370, 16000, 16383, 16384, 16385, 20000})
            in[static_cast<size_t>(at)] = (at % 2 ? 0.9 : -0.7);
        const std::vector<double> out = engine_test::render(host, in);

        ReferenceSplit ref;
        std::vector<double> expected(in.size());
        for (size_t t = 0; t < in.size(); ++t) {
            const double low_in = t >= static_cast<size_t>(c.low_delay) ? in[t - c.low_delay] : 0.0;
            const double high_in = t >= static_cast<size_t>(c.high_delay) ? in[t - c.high_delay] : 0.0;
            expected[t] = jsfx::script::store(ref.low(low_in) + ref.high(high_in));  // outputs are flushed
        }
        size_t first_bad = in.size();
        for (size_t t = 0; t < in.size() && first_bad == in.size(); ++t)
            if (out[t] != expected[t]) first_bad = t;
        EXPECT_EQ(first_bad, in.size()) << "engine " << c.engine << ": output differs from sample " << first_bad
                                        << "; output in " << dump("dry_ring_out", out) << ", expected in "
                                        << dump("dry_ring_expected", expected);
    }
}

// In Studio the octave and harmony voices leave their queues 2m - 1 samples after the input and are
// delayed by ds - (2m - 1) more to meet the Studio voice: 5185 samples at 48 kHz.
TEST(EngineStudioPath, OctaveAndHarmonyVoicesAreAlignedToTheStudioVoice) {
    struct Case {
        const char* voice;
        int queue_slot;
    } const cases[] = {{"octave", 5}, {"harmony", 7}};
    for (const Case& c : cases) {
        const bool octave = std::string(c.voice) == "octave";
        tolvanek::OfflineHost host(48000, 8192);
        TOLVANEK_Program& p = host.program();
        p.ext_nodenorm = 1;  // silent input: only the queued voice reaches the output
        host.set_slider(5, 3);
        host.set_slider(3, octave ? 1 : 0);
        host.set_slider(4, 50);
        host.set_slider(10, octave ? 0 : 1);
        host.begin_block(8000);
        ASSERT_EQ(p.eng_now, 3);
        // One voice sample in the left channel's queue, read from the next sample on.
        p.left.oqi = 0;
        if (octave) {
            jsfx::script::mem(p, p.left.oq2 + c.queue_slot) = 1.0;
        } else {
            jsfx::script::mem(p, p.left.hact) = 1.0;
            jsfx::script::mem(p, p.left.harm + 12296 + c.queue_slot) = 1.0;
        }
        int first = -1;
        for (int i = 0; i < 8000; ++i) {
            double l = 0, r = 0;
            host.run_sample(l, r);
            if (first < 0 && l != 0) first = i;
            EXPECT_EQ(r, 0.0);
        }
        EXPECT_EQ(first, c.queue_slot + 5185) << c.voice;
    }
}

// While Studio runs without Oct and without harmony no frame engine runs, and the octave voice that
// enters the alignment ring is silence, not the last value read from it (that would recirculate the
// ring's old contents as an echo loop): turning Oct on later must bring back nothing.
TEST(EngineStudioPath, SkippedFrameStepFeedsSilenceToTheAlignmentRing) {
    tolvanek::OfflineHost host(48000, 4096);
    TOLVANEK_Program& p = host.program();
    p.ext_nodenorm = 1;
    host.set_slider(5, 3);
    host.set_slider(3, 1);
    host.set_slider(4, 50);
    host.begin_block(512);
    p.left.oqi = 0;
    for (int i = 0; i < 512; ++i) jsfx::script::mem(p, p.left.oq2 + i) = 0.5;  // a steady octave voice
    auto run = [&](int frames, bool new_block) {
        double peak = 0;
        for (int done = 0; done < frames; done += 512) {
            if (new_block || done > 0) host.begin_block(512);
            for (int i = 0; i < 512; ++i) {
                double l = 0, r = 0;
                host.run_sample(l, r);
                peak = std::max(peak, std::fabs(l));
            }
        }
        return peak;
    };
    run(512, false);
    host.set_slider(3, 0);  // Oct off: the frame step is skipped
    run(17408, true);       // more than the whole 16,384-slot ring
    host.set_slider(3, 1);
    EXPECT_EQ(run(12288, true), 0.0);
}

// Spread places the three harmony voices across the channels: left 1, 0.35, 0.7 and right 0.35, 1, 0.7;
// without it both channels carry their sum.
TEST(EngineHarmonyMix, SpreadWeighsTheVoicesPerChannel) {
    const double voice_levels[3] = {1, 10, 100};
    for (double spread : {1.0, 0.0}) {
        tolvanek::OfflineHost host(48000, 4096);
        TOLVANEK_Program& p = host.program();
        p.ext_nodenorm = 1;
        host.set_slider(10, 1);   // harmony on (voices 4, 7, 0 by default: it runs)
        host.set_slider(16, 0);   // harmony level 0 dB
        host.set_slider(17, spread);
        host.begin_block(1024);
        for (int i = 0; i < 1024; ++i) {  // let the fade-in end
            double l = 0, r = 0;
            host.run_sample(l, r);
        }
        host.begin_block(600);
        ASSERT_EQ(p.harmony_gain, 1.0);
        for (TolvanekChannel* ch : {&p.left, &p.right}) {
            ch->oqi = 0;
            for (int v = 0; v < 3; ++v) {
                jsfx::script::mem(p, ch->hact + v) = 1;
                jsfx::script::mem(p, ch->harm + 16384 * v + 12296 + 3) = voice_levels[v];
            }
        }
        const double left_sum = spread ? 0.7 * 100 + 1 + 0.35 * 10 : 111;
        const double right_sum = spread ? 0.7 * 100 + 0.35 * 1 + 10 : 111;
        ReferenceSplit left_ref, right_ref;
        for (int i = 0; i < 600; ++i) {
            double l = 0, r = 0;
            host.run_sample(l, r);
            const double want_l = left_ref.low(i == 3 ? left_sum : 0);
            const double want_r = right_ref.low(i == 3 ? right_sum : 0);
            ASSERT_NEAR(l, want_l, 1e-12 * left_sum) << "spread " << spread << ", sample " << i;
            ASSERT_NEAR(r, want_r, 1e-12 * right_sum) << "spread " << spread << ", sample " << i;
        }
    }
}

// In Oct with an unshifted main voice the dry low band stands in for it, weighted by dry_g: at Octave
// 30 % (dry_g 1) the effect passes the guitar whole, at 100 % (dry_g 0) none of its band below the crossover.
TEST(EngineOctaveMix, DryLowBandStandsInForAnUnshiftedMainVoice) {
    struct Case {
        double octave;
        bool whole;
    } const cases[] = {{30, true}, {100, false}};
    for (const Case& c : cases) {
        tolvanek::OfflineHost host(48000, 1024);
        host.set_slider(3, 1);
        host.set_slider(4, c.octave);
        const std::vector<double> in = sine(1000, 48000, 9600, 0.5);
        const std::vector<double> out = engine_test::render(host, in);
        const double got = db(amplitude_at(out, 1000, 48000, 4800, 4800) / 0.5 + 1e-10);
        if (c.whole) {
            EXPECT_NEAR(got, 0.0, 0.01) << dump("oct_dry", out);
        } else {
            // No dry low band: what is left at 1 kHz is the octave voice's onset and sidebands, 60 dB down.
            EXPECT_LT(got, -60.0) << dump("oct_dry", out);
        }
    }
}

// Gain of the whole effect at `freq` with mix 0 (an all-pass dry path) and the given cut sliders.
double cut_gain_db(double rate, double low_cut, double high_cut, double freq) {
    tolvanek::OfflineHost host(rate, 1024);
    host.set_slider(9, 0);
    host.set_slider(7, low_cut);
    host.set_slider(8, high_cut);
    const size_t frames = static_cast<size_t>(rate * 0.2);
    const std::vector<double> in = sine(freq, rate, frames, 0.5);
    const std::vector<double> out = engine_test::render(host, in);
    const size_t window = static_cast<size_t>(rate * 0.1);  // whole periods at the tested frequencies
    return db(amplitude_at(out, freq, rate, frames - window, window) / 0.5);
}

struct CutCase {
    double low_cut, high_cut, freq, expected_db;
};

TEST(EngineCutFilters, ResponsePoints) {
    const CutCase cases[] = {
        {200, 20000, 200, -3.0103},   // low cut: -3 dB at its frequency
        {200, 20000, 100, -12.3045},  // and second order below it
        {20, 4000, 4000, -3.0103},    // high cut at its frequency
        {20, 20000, 100, 0.0},        // both bypassed at the ends of their ranges
        {20, 20000, 15000, 0.0},
        {100, 8000, 1000, 0.0},       // a passband point with both on
    };
    for (const CutCase& c : cases) {
        const double got = cut_gain_db(48000, c.low_cut, c.high_cut, c.freq);
        EXPECT_NEAR(got, c.expected_db, 0.02) << "low cut " << c.low_cut << ", high cut " << c.high_cut << ", at "
                                              << c.freq << " Hz";
    }
}

TEST(EngineCutFilters, SwitchingThresholdsAndCleanStart) {
    tolvanek::OfflineHost host(44100, 64);
    TOLVANEK_Program& p = host.program();
    struct Case {
        double low_cut, high_cut;
        bool low_on, high_on;
    } const cases[] = {{20, 20000, false, false}, {20.5, 19999, false, false}, {21, 19998, true, true},
                       {500, 1500, true, true},   {20, 19999.5, false, false}};
    for (const Case& c : cases) {
        for (int s = 0; s < 8; ++s) jsfx::script::mem(p, p.cuts + s) = 0.25;  // stale state
        host.set_slider(7, c.low_cut);
        host.set_slider(8, c.high_cut);
        const bool was_low = p.cut_hon != 0, was_high = p.cut_lon != 0;
        host.begin_block(64);
        EXPECT_EQ(p.cut_hon != 0, c.low_on) << c.low_cut;
        EXPECT_EQ(p.cut_lon != 0, c.high_on) << c.high_cut;
        if (c.low_on && !was_low) {
            EXPECT_EQ(jsfx::script::mem(p, p.cuts + 5), 0.0);
        }
        if (c.high_on && !was_high) {
            EXPECT_EQ(jsfx::script::mem(p, p.cuts + 3), 0.0);
        }
        if (!c.low_on && !c.high_on) {
            EXPECT_EQ(p.cut_filters(1, 0.123456), 0.123456);  // exact bypass
        }
    }
    // A high cut above 0.45 of the rate is designed at 0.45 of the rate.
    host.set_slider(8, 19900);
    host.begin_block(64);
    EXPECT_DOUBLE_EQ(p.cut_w, 2 * engine_test::pi * 19845 / 44100);
}

// H(e^jw) of a bank's five stored sections run twice.
std::complex<double> bank_transfer(TOLVANEK_Program& p, double bank, double freq) {
    const std::complex<double> z1 = std::polar(1.0, -2 * engine_test::pi * freq / p.srate);
    std::complex<double> h = 1;
    for (int i = 0; i < 5; ++i) {
        auto c = [&](int j) { return jsfx::script::mem(p, bank + 5 * i + j); };
        h *= (c(0) + c(1) * z1 + c(2) * z1 * z1) / (1.0 + c(3) * z1 + c(4) * z1 * z1);
    }
    return h * h;
}

TEST(EngineCrossover, SidesMeetAtMinus6dBAndSumFlat) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        tolvanek::OfflineHost host(rate);
        TOLVANEK_Program& p = host.program();
        EXPECT_NEAR(db(std::abs(bank_transfer(p, p.xob, 3100))), -6.0206, 0.001) << rate;
        EXPECT_NEAR(db(std::abs(bank_transfer(p, p.xob + 25, 3100))), -6.0206, 0.001) << rate;
        for (double f = 20; f < 20000; f *= 1.1) {
            const double sum = std::abs(bank_transfer(p, p.xob, f) + bank_transfer(p, p.xob + 25, f));
            EXPECT_NEAR(db(sum), 0.0, 1e-6) << rate << " Hz rate, at " << f;
        }
    }
}

TEST(EngineCrossover, MeasuredSplitAtTheCrossoverFrequency) {
    ReferenceSplit split;
    const double rate = 48000;
    const std::vector<double> in = sine(3100, rate, 9600, 0.5);
    std::vector<double> low(in.size()), high(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        low[i] = split.low(in[i]);
        high[i] = split.high(in[i]);
    }
    // 4800 samples hold 310 whole periods of 3100 Hz.
    EXPECT_NEAR(db(amplitude_at(low, 3100, rate, 4800, 4800) / 0.5), -6.0206, 0.01) << dump("xover_low", low);
    EXPECT_NEAR(db(amplitude_at(high, 3100, rate, 4800, 4800) / 0.5), -6.0206, 0.01) << dump("xover_high", high);
}

// The kernel walks pointers for whole-number bases and resolves every slot otherwise; a base of
// x.5 reaches the same slots by the access rule, so both paths must give identical samples.
TEST(EngineCrossover, PointerAndSlotPathsAgree) {
    tolvanek::OfflineHost host(48000);
    TOLVANEK_Program& p = host.program();
    const double fast_state = p.fb, slow_state = p.fb + 100;
    for (int i = 0; i < 40; ++i) jsfx::script::mem(p, p.fb + i) = jsfx::script::mem(p, p.fb + 100 + i) = 0;
    bool same = true;
    for (int i = 0; i < 2000; ++i) {
        const double x = std::sin(0.05 * i) + (i % 97 == 0 ? 1.0 : 0.0);
        const double fast = p.crossover_filter(p.xob, fast_state, x);
        const double slow = p.crossover_filter(p.xob + 0.5, slow_state + 0.5, x);
        same = same && fast == slow;
    }
    EXPECT_TRUE(same);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(jsfx::script::mem(p, fast_state + i), jsfx::script::mem(p, slow_state + i)) << i;
}

TEST(EngineCrossover, FiveKilohertzPassesDryAtUnity) {
    for (double engine : {0.0, 1.0, 2.0, 3.0}) {
        tolvanek::OfflineHost host(48000);
        host.set_slider(5, engine);
        const std::vector<double> in = sine(5000, 48000, 12000, 0.5);
        const std::vector<double> out = engine_test::render(host, in);
        EXPECT_NEAR(db(amplitude_at(out, 5000, 48000, 7200, 4800) / 0.5), 0.0, 0.01)
            << "engine " << engine << "; " << dump("dry_5k", out);
    }
}

TEST(EngineSafety, NonFiniteInputAndOutOfRangeSlidersStayBounded) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Setting {
        int slider;
        double value;
    };
    const std::vector<std::vector<Setting>> damaged = {
        {},
        {{1, 1e300}, {4, -1e300}, {9, 1e9}, {16, 1e300}, {18, nan}, {10, 1}},
        {{1, nan}, {3, 7}, {4, inf}, {5, 99}, {7, -5}, {8, 1e12}, {16, inf}},
        {{5, 3}, {9, -inf}, {13, 1e20}, {6, nan}, {18, 1e300}, {17, -1}},
        {{5, nan}, {7, nan}, {8, nan}, {2, 1e300}, {3, 1}, {4, 1e300}},
    };
    for (size_t d = 0; d < damaged.size(); ++d) {
        tolvanek::OfflineHost host(48000, 512);
        for (const Setting& s : damaged[d]) host.set_slider(s.slider, s.value);
        std::vector<double> in = sine(440, 48000, 8000, 0.8);
        for (size_t i = 1000; i < in.size(); i += 1000) in[i] = (i / 1000) % 3 == 0 ? nan : ((i / 1000) % 3 == 1 ? inf : -inf);
        const std::vector<double> out = engine_test::render(host, in);
        double peak = 0;
        bool finite = true;
        for (double v : out) {
            finite = finite && std::isfinite(v);
            if (std::isfinite(v)) peak = std::max(peak, std::fabs(v));
        }
        EXPECT_TRUE(finite) << "setting " << d << "; " << dump("safety_out", out);
        EXPECT_LT(peak, 4.0) << "setting " << d << "; " << dump("safety_out", out);
        const TOLVANEK_Program& p = host.program();
        EXPECT_TRUE(std::isfinite(p.rr) && p.rr <= std::pow(2.0, 15 / 12.0) + 1e-12) << d;
        EXPECT_TRUE(std::isfinite(p.h_lvl) && p.h_lvl <= 2.0) << d;
        EXPECT_TRUE(p.mixv >= 0 && p.mixv <= 1) << d;
    }
}

}  // namespace
