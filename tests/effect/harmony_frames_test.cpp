// Guards the harmony voices: the gain law of Harmony Dry/Wet and Harmony level, the Spread weights of
// the two channels, and that only running voices are shifted into their own blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hosting/offline_host.h"
#include "engine_signal.h"
#include "runtime/slots.h"
#include "tone_measure.h"

namespace {

using engine_test::db;
using jsfx::script::mem;

// The literal sizes below, such as the 512-sample queue, go with this rate; at 96 kHz the shift
// tests count in hops of 1024 samples, so changing it means revisiting them.
constexpr double rate = 48000;

TEST(HarmonyGains, DryWetAndLevelLaw) {
    struct Case {
        double harmony, dry_wet, mix, level_db;
        double main, harmony_gain, level;
    } const cases[] = {
        {1, 50, 100, -6, 1, 1, 0.5011872336272722},
        {1, 0, 100, 0, 1, 0, 1},
        {1, 25, 50, 6, 1, 0.25, 1.9952623149688795},
        {1, 75, 100, 0, 0.5, 1.5, 1},
        {1, 75, 40, 0, 0.5, 1.2, 1},  // (2x - 1)(2 - mix) + mix
        {1, 100, 0, -24, 0, 2, 0.06309573444801933},
        {0, 100, 100, 0, 1, 0, 1},  // harmony off: the main voice alone
    };
    for (const Case& c : cases) {
        // Each case needs a fresh host, because the gains equal their targets at once only in a
        // first block.
        tolvanek::OfflineHost host(rate);
        host.set_slider(10, c.harmony);
        host.set_slider(18, c.dry_wet);
        host.set_slider(9, c.mix);
        host.set_slider(16, c.level_db);
        host.begin_block(64);
        const TOLVANEK_Program& p = host.program();
        const std::string what = "dry/wet " + std::to_string(c.dry_wet) + ", mix " + std::to_string(c.mix);
        EXPECT_DOUBLE_EQ(p.main_target, c.main) << what;
        EXPECT_DOUBLE_EQ(p.harmony_target, c.harmony_gain) << what;
        EXPECT_DOUBLE_EQ(p.main_gain, c.main) << what;  // the first block jumps to the targets
        EXPECT_DOUBLE_EQ(p.harmony_gain, c.harmony_gain) << what;
        EXPECT_NEAR(p.h_lvl, c.level, 1e-15) << what;
    }
}

// Expected levels are relative to the input's amplitude and already include the harmony gain, the
// level and the Spread weight, so a new case must multiply all three.
struct SpreadCase {
    double spread, dry_wet, mix, level_db;
    double main;
    double left[3], right[3];  // the three voices' levels in each channel
};

class HarmonySignal : public ::testing::TestWithParam<SpreadCase> {};

// 220 Hz (A) in A major with voices +4, +7, -5: C# 277.18, E 329.63 and E 164.81 Hz.
TEST_P(HarmonySignal, VoicesSoundAtTheirWeights) {
    const SpreadCase& c = GetParam();
    tolvanek::OfflineHost host(rate);
    host.set_slider(10, 1);
    host.set_slider(11, 9);  // A
    host.set_slider(12, 0);  // Major
    host.set_slider(13, 4);
    host.set_slider(14, 7);
    host.set_slider(15, -5);
    host.set_slider(17, c.spread);
    host.set_slider(18, c.dry_wet);
    host.set_slider(9, c.mix);
    host.set_slider(16, c.level_db);
    // The first 24576 samples, 48 hops of 512, are skipped so that start-up does not enter the
    // measured levels.
    const size_t start = 24576, window = 24576;
    std::vector<double> left = engine_test::sine(220, rate, start + window + 512, 0.5), right = left;
    // Both channels are rendered in place with the same input, so a difference between them comes
    // from the voices' weights.
    host.process(left.data(), right.data(), left.data(), right.data(), static_cast<int64_t>(left.size()));
    const double voice_hz[3] = {220 * std::pow(2.0, 4 / 12.0), 220 * std::pow(2.0, 7 / 12.0),
                                220 * std::pow(2.0, -5 / 12.0)};
    const std::vector<double>* outs[2] = {&left, &right};
    for (int ch = 0; ch < 2; ++ch) {
        const std::vector<double>& out = *outs[ch];
        const double main = engine_test::level_at(out, 220, rate, start, window) / 0.5;
        if (c.main > 0) {
            EXPECT_NEAR(db(main), db(c.main), 0.1) << "channel " << ch;
        } else {
            // A target of 0 has no finite level in dB, so a silent main voice is held to an upper
            // bound instead.
            EXPECT_LT(db(main), -60) << "channel " << ch;
        }
        for (int v = 0; v < 3; ++v) {
            const double expected = (ch == 0 ? c.left : c.right)[v];
            const double got = engine_test::level_at(out, voice_hz[v], rate, start, window) / 0.5;
            EXPECT_NEAR(db(got), db(expected), 0.1)
                << "channel " << ch << ", voice " << v << "; " << engine_test::dump("harmony_voices", out);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    SpreadAndGains, HarmonySignal,
    ::testing::Values(SpreadCase{1, 50, 100, 0, 1, {1, 0.35, 0.7}, {0.35, 1, 0.7}},
                      SpreadCase{0, 50, 100, 0, 1, {1, 1, 1}, {1, 1, 1}},
                      SpreadCase{0, 75, 100, -6, 0.5, {0.7517808504409083, 0.7517808504409083, 0.7517808504409083},
                                 {0.7517808504409083, 0.7517808504409083, 0.7517808504409083}},
                      SpreadCase{1, 100, 100, 0, 0, {2, 0.7, 1.4}, {0.7, 2, 1.4}}),
    [](const auto& info) {
        // Test names must be unique within the suite, and this one uses only Spread and dry/wet;
        // cases differing just in mix or level would collide.
        const SpreadCase& c = info.param;
        return std::string(c.spread > 0 ? "spread" : "no_spread") + "_dry_wet" +
               std::to_string(static_cast<int>(c.dry_wet));
    });

TEST(HarmonyFrame, OnlyRunningVoicesAreShiftedIntoTheirOwnBlocks) {
    tolvanek::OfflineHost host(rate);
    TOLVANEK_Program& p = host.program();
    host.set_slider(10, 1);
    host.set_slider(13, 4);
    host.set_slider(14, 7);
    host.set_slider(15, 0);
    // The block marks voices 1 and 2 as running, while the interval of 0 leaves the third idle.
    host.begin_block(64);
    ASSERT_EQ(mem(p, p.left.hact + 2), 0.0);
    for (int i = 0; i < 8192; ++i) mem(p, p.left.in + i) = 0.5 * std::sin(2 * engine_test::pi * 330 * i / rate);
    // Voice areas lie 16384 slots apart, with the output queue at offset 12296. The nonzero marker
    // reveals either a write or a clear of the idle voice's queue.
    for (int i = 0; i < 512; ++i) mem(p, p.left.harm + 2 * 16384 + 12296 + i) = 0.125;  // idle voice's queue
    // The order matters: peak picking reads the magnitudes of this analysis, and the harmony frame
    // shifts the peaks found.
    p.analyze_frame(p.left, 0);
    p.pick_peaks(p.left, p.mx * 0.0001);
    // A nonzero read position makes the frame's reset to 0 visible.
    p.left.oqi = 100;
    p.harmony_frame(p.left);
    EXPECT_EQ(p.left.oqi, 0);
    for (int v = 0; v < 2; ++v) {
        double energy = 0;
        for (int i = 0; i < 512; ++i) energy += std::pow(mem(p, p.left.harm + v * 16384 + 12296 + i), 2);
        EXPECT_GT(energy, 0) << "voice " << v;
    }
    for (int i = 0; i < 512; ++i) ASSERT_EQ(mem(p, p.left.harm + 2 * 16384 + 12296 + i), 0.125) << i;
}

}  // namespace
