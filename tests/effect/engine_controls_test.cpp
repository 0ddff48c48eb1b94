// Guards what the block section derives from the controls: semitones, ratios and bin limits, the
// octave-mode weights, mix and harmony targets, and the gain ramps the sample section runs toward them.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

#include "hosting/offline_host.h"

namespace {

// Sets the sliders and runs the first block section.
void first_block(tolvanek::OfflineHost& host, std::initializer_list<std::pair<int, double>> settings) {
    for (const auto& [number, value] : settings) host.set_slider(number, value);
    host.begin_block(64);
}

struct BinCase {
    double rate, pitch, kp, ko;
};

TEST(EngineControls, BinLimitsFollowTheShift) {
    const BinCase cases[] = {
        {48000, 0, 608, 703},   {48000, -5, 806, 703},  {48000, -12, 1201, 703}, {48000, 12, 312, 703},
        {48000, 15, 265, 703},  {48000, -15, 1425, 703}, {44100, 0, 660, 764},   {96000, 0, 608, 703},
        {96000, -12, 1201, 703},
    };
    for (const BinCase& c : cases) {
        tolvanek::OfflineHost host(c.rate);
        first_block(host, {{1, c.pitch}});
        const TOLVANEK_Program& p = host.program();
        EXPECT_EQ(p.kp, c.kp) << c.rate << " Hz, " << c.pitch << " semitones";
        EXPECT_EQ(p.ko, c.ko) << c.rate << " Hz";
        EXPECT_DOUBLE_EQ(p.rr, std::pow(2.0, c.pitch / 12));
    }
}

TEST(EngineControls, StepRoundsAndOctaveModeWeighs) {
    struct Case {
        double pitch, step, mode, octave;
        double semi_t, main_sh, wet_g, dry_g, rr2_over_rr;
    } const cases[] = {
        {-4.5, 1, 0, 0, -4, 1, 1, 0, 2},       // Step rounds half up: floor(-4.0)
        {2.5, 1, 0, 0, 3, 1, 1, 0, 2},
        {2.5, 0, 0, 0, 2.5, 1, 1, 0, 2},       // Free keeps the fraction
        {0.004, 0, 1, 50, 0.004, 0, 1, 1, 2},  // an unshifted main voice comes from the dry path
        {-3, 1, 1, -30, -3, 1, 0.6, 1, 0.5},   // negative Octave: an octave down
        {0, 1, 1, 100, 0, 0, 1, 0, 2},         // only the octave
        {0, 1, 1, 0, 0, 0, 0, 1, 2},           // only the tuned guitar
    };
    for (const Case& c : cases) {
        tolvanek::OfflineHost host(48000);
        first_block(host, {{1, c.pitch}, {2, c.step}, {3, c.mode}, {4, c.octave}});
        const TOLVANEK_Program& p = host.program();
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " step " << c.step << " mode " << c.mode
                                        << " octave " << c.octave);
        EXPECT_EQ(p.semi_t, c.semi_t);
        EXPECT_EQ(p.oct_on, c.mode);
        EXPECT_EQ(p.main_sh, c.main_sh);
        EXPECT_DOUBLE_EQ(p.wet_g, c.wet_g);
        EXPECT_DOUBLE_EQ(p.dry_g, c.dry_g);
        EXPECT_DOUBLE_EQ(p.rr2 / p.rr, c.rr2_over_rr);
    }
}

TEST(EngineControls, MixAndHarmonyTargets) {
    struct Case {
        double mix, harmony, voice1, voice2, voice3, dry_wet;
        double h_run, main_target, harmony_target;
    } const cases[] = {
        {100, 0, 4, 7, 0, 50, 0, 1, 0},       // harmony off
        {100, 1, 4, 7, 0, 50, 1, 1, 1},       // half way: main full, harmony at the mix
        {60, 1, 4, 7, 0, 50, 1, 1, 0.6},
        {100, 1, 4, 7, 0, 100, 1, 0, 2},      // all wet: main silent, harmony at 2
        {40, 1, 4, 7, 0, 75, 1, 0.5, 1.2},    // (2x - 1)(2 - mix) + mix
        {100, 1, 0, 0, 0.4, 25, 0, 1, 0.5},   // no voice sounds, the target still follows Dry/Wet
        {100, 1, 0, -0.6, 0, 50, 1, 1, 1},    // -0.6 rounds to -1: a voice
    };
    for (const Case& c : cases) {
        tolvanek::OfflineHost host(48000);
        first_block(host, {{9, c.mix}, {10, c.harmony}, {13, c.voice1}, {14, c.voice2}, {15, c.voice3}, {18, c.dry_wet}});
        const TOLVANEK_Program& p = host.program();
        SCOPED_TRACE(testing::Message() << "mix " << c.mix << " harmony " << c.harmony << " dry/wet " << c.dry_wet);
        EXPECT_DOUBLE_EQ(p.mixv, c.mix / 100);
        EXPECT_EQ(p.h_run, c.h_run);
        EXPECT_DOUBLE_EQ(p.main_target, c.main_target);
        EXPECT_NEAR(p.harmony_target, c.harmony_target, 1e-15);
        EXPECT_EQ(p.main_gain, p.main_target);  // the first block jumps to the targets
        EXPECT_EQ(p.harmony_gain, p.harmony_target);
    }
}

TEST(EngineControls, GainsRampTowardTheirTargets) {
    tolvanek::OfflineHost host(48000, 4096);
    TOLVANEK_Program& p = host.program();
    host.set_slider(10, 1);
    host.begin_block(16);
    ASSERT_EQ(p.main_gain, 1.0);
    ASSERT_EQ(p.harmony_gain, 1.0);
    host.set_slider(18, 100);  // main to 0 over 10 ms, harmony to 2 at twice the step
    host.begin_block(4096);
    int main_done = -1, harmony_done = -1;
    for (int i = 0; i < 1000; ++i) {
        double l = 0, r = 0;
        host.run_sample(l, r);
        if (main_done < 0 && p.main_gain == 0.0) main_done = i;
        if (harmony_done < 0 && p.harmony_gain == 2.0) harmony_done = i;
    }
    EXPECT_NEAR(main_done, 480, 1);
    EXPECT_NEAR(harmony_done, 240, 1);
}

}  // namespace
