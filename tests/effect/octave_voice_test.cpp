// Guards the octave voice of "LD"/"LD0": the Octave control's blend of the octave and the tuned guitar
// (+100 % only the octave, +-50 % both at unity, +25 % the octave 6 dB down, -30 % an octave below at
// 0.6), measured as tone levels, and the main voice shifted alongside it when Pitch is not 0.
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

using engine_test::db;
using engine_test::dump;

constexpr double rate = 48000;

struct OctaveCase {
    double engine, pitch, octave;
    double tuned_hz, tuned_level;    // the tuned guitar (dry low band or shifted main voice)
    double octave_hz, octave_level;  // the octave voice
};

class OctaveVoice : public ::testing::TestWithParam<OctaveCase> {};

TEST_P(OctaveVoice, BlendsTheOctaveWithTheTunedGuitar) {
    const OctaveCase& c = GetParam();
    tolvanek::OfflineHost host(rate);
    host.set_slider(5, c.engine);
    host.set_slider(3, 1);  // Oct
    host.set_slider(1, c.pitch);
    host.set_slider(4, c.octave);
    const size_t start = 24 * 512, window = 48 * 512;
    const std::vector<double> in = engine_test::sine(220, rate, start + window + 512, 0.5);
    const std::vector<double> out = engine_test::render(host, in);
    const double octave = engine_test::level_at(out, c.octave_hz, rate, start, window) / 0.5;
    const double tuned = engine_test::level_at(out, c.tuned_hz, rate, start, window) / 0.5;
    const std::string what = "octave " + std::to_string(c.octave) + " %, pitch " + std::to_string(c.pitch);
    EXPECT_NEAR(db(octave), db(c.octave_level), 0.1) << what << "; " << dump("octave_voice", out);
    if (c.tuned_level > 0) {
        EXPECT_NEAR(db(tuned), db(c.tuned_level), 0.1) << what;
    } else {
        EXPECT_LT(db(tuned), -60) << what;
    }
    const double f = engine_test::frequency_near(out, c.octave_hz, rate, start, window / 2);
    EXPECT_NEAR(engine_test::cents(f, c.octave_hz), 0, 0.1) << what;
}

INSTANTIATE_TEST_SUITE_P(
    OctaveControl, OctaveVoice,
    ::testing::Values(OctaveCase{0, 0, 100, 220, 0, 440, 1}, OctaveCase{0, 0, 50, 220, 1, 440, 1},
                      OctaveCase{0, 0, 25, 220, 1, 440, 0.5}, OctaveCase{0, 0, -30, 220, 1, 110, 0.6},
                      OctaveCase{1, 0, -50, 220, 1, 110, 1},
                      // A shifted main voice: both voices come from the one analysis of each hop.
                      OctaveCase{0, 7, 50, 329.6275569128699, 1, 659.2551138257398, 1}),
    [](const auto& info) {
        const OctaveCase& c = info.param;
        const int octave = static_cast<int>(c.octave);
        return std::string(c.engine == 0 ? "LD" : "LD0") + "_pitch" + std::to_string(static_cast<int>(c.pitch)) +
               (octave < 0 ? "_octave_minus" : "_octave_plus") + std::to_string(std::abs(octave));
    });

// With Pitch 0 the main voice is not resynthesised in Oct: its queue stays as the reset left it.
TEST(OctaveFrame, UnshiftedMainVoiceIsLeftAlone) {
    for (double pitch : {0.0, 0.004, 2.0}) {
        tolvanek::OfflineHost host(rate);
        TOLVANEK_Program& p = host.program();
        host.set_slider(2, 0);  // Free: 0.004 stays below the shift threshold
        host.set_slider(3, 1);
        host.set_slider(4, 50);
        host.set_slider(1, pitch);
        engine_test::render(host, engine_test::sine(220, rate, 10240, 0.5));
        double main = 0, octave = 0;
        for (int i = 0; i < 512; ++i) {
            main += std::fabs(jsfx::script::mem(p, p.left.oq + i));
            octave += std::fabs(jsfx::script::mem(p, p.left.oq2 + i));
        }
        EXPECT_GT(octave, 0) << pitch;
        if (pitch >= 0.005) {
            EXPECT_GT(main, 0) << pitch;
        } else {
            EXPECT_EQ(main, 0.0) << pitch;
        }
    }
}

}  // namespace
