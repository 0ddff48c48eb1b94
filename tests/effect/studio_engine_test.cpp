// Guards the Studio engine: the exact delay `ds` at ratio 1, the pitch ratio hs/ha, the band limit of
// the resynthesis, the frame-record and stream rings over long stretches, and its place in the channel
// path (the whole output at ratio 1 equals the dry path delayed by `ds`).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "hosting/offline_host.h"
#include "effect/audio/ring.h"
#include "engine_signal.h"
#include "pitch_measure.h"
#include "runtime/slots.h"

namespace {

using engine_test::cents;
using engine_test::dump;
using engine_test::frequency_near;
using engine_test::sine;

// The Studio voice of the left channel alone: the channel path's Studio steps, without the crossover.
struct StudioDriver {
    tolvanek::OfflineHost host;
    TOLVANEK_Program& p;
    explicit StudioDriver(double rate = 48000) : host(rate), p(host.program()) {}

    double step(double x, double ratio) {
        TolvanekChannel& ch = p.left;
        p.advance_studio_frame(ch);
        jsfx::script::mem(p, ch.sin + ch.spos) = x;
        ch.spos = tolvanek::ring_wrap(ch.spos + 1, p.ns - 1);
        ch.s_n += 1;
        ch.scnt += 1;
        if (ch.scnt >= p.ha) {
            ch.scnt = 0;
            p.finish_studio_frame(ch);
            p.begin_studio_frame(ch, ratio);
        }
        return p.studio_output_sample(ch, ch.s_n - 1 - p.ds);
    }
    std::vector<double> run(const std::vector<double>& in, double ratio) {
        std::vector<double> out(in.size());
        for (size_t i = 0; i < in.size(); ++i) out[i] = step(in[i], ratio);
        return out;
    }
};

// The whole program in Studio, both channels fed the same signal.
std::vector<double> render_studio(const std::vector<double>& in,
                                  std::initializer_list<std::pair<int, double>> sliders) {
    tolvanek::OfflineHost host(48000, 512);
    host.set_slider(5, 3);
    for (const auto& [number, value] : sliders) host.set_slider(number, value);
    std::vector<double> out = engine_test::render(host, in);
    EXPECT_EQ(host.program().pdc_delay, 6208);
    return out;
}

TEST(StudioEngine, RatioOneIsTheInputDelayedByDs) {
    struct Case {
        double rate;
        size_t ds;
    } const cases[] = {{48000, 6208}, {96000, 12416}};
    for (const Case& c : cases) {
        StudioDriver d(c.rate);
        ASSERT_EQ(d.p.ds, c.ds);
        const std::vector<double> in = engine_test::plucked_phrase(c.rate, 2 * c.ds + 16000);
        const std::vector<double> out = d.run(in, 1.0);
        double worst = 0;
        size_t worst_at = 0;
        for (size_t t = 0; t < in.size(); ++t) {
            const double expected = t >= c.ds ? in[t - c.ds] : 0.0;
            if (std::fabs(out[t] - expected) > worst) {
                worst = std::fabs(out[t] - expected);
                worst_at = t;
            }
        }
        EXPECT_LT(worst, 1e-9) << c.rate << " Hz, at sample " << worst_at << "; output in "
                               << dump("studio_ratio1", out);
    }
}

TEST(StudioEngine, OutputStartsAtTheFirstFrameCentre) {
    // The first record is the frame made after `ha` samples, centred `ns`/2 before it: input time
    // ha - ns/2, which the reader reaches ds + ha - ns/2 samples after the reset.
    StudioDriver d;
    TolvanekChannel& ch = d.p.left;
    for (int i = 0; i < 4672; ++i) d.step(0.25, 1.0);
    ASSERT_GT(ch.nfc, 0);
    EXPECT_EQ(jsfx::script::mem(d.p, ch.fci), 512 - 2048);
    EXPECT_EQ(jsfx::script::mem(d.p, ch.fcs), 2048);
    EXPECT_EQ(jsfx::script::mem(d.p, ch.fch), 512);
    EXPECT_EQ(ch.sclr, 0) << "nothing read, nothing cleared";
    d.step(0.25, 1.0);
    EXPECT_GT(ch.sclr, 0) << "the 4673rd sample reads the stream";
}

struct RatioCase {
    double semitones;
    double hs;
};

TEST(StudioEngine, PitchRatioIsTheHopRatio) {
    // +7 at 48 kHz: ha r = 767.1 gives hs 767; the tone comes out at 220 * 767/512, 0.3 cent below the
    // equal-tempered fifth, which the measurement resolves.
    const RatioCase cases[] = {{7, 767}, {-5, 384}, {12, 1024}, {-15, 215}, {15, 1218}};
    for (const RatioCase& c : cases) {
        StudioDriver d;
        const double ratio = std::pow(2.0, c.semitones / 12);
        ASSERT_EQ(std::floor(512 * ratio + 0.5), c.hs);
        const std::vector<double> out = d.run(sine(220, 48000, 48000), ratio);
        const double expected = 220 * c.hs / 512;
        const double measured = frequency_near(out, expected, 48000, 24000, 9600);
        EXPECT_NEAR(cents(measured, expected), 0, 0.02) << c.semitones << " semitones: " << measured << " Hz";
        EXPECT_NEAR(engine_test::amplitude_at(out, expected, 48000, 24000, 19200), 0.5, 0.01) << c.semitones;
    }
}

TEST(StudioEngine, BandLimitKeepsTheStretchBelowNyquist) {
    // At +12 the resynthesis keeps bins up to floor(4096 / 2 * 0.47) = 962: a tone at bin 955.5
    // passes (read twice as fast it lands at 22.4 kHz), one at bin 970 is left out.
    const double bin = 48000.0 / 4096;
    struct Case {
        double bins;
        bool passes;
    } const cases[] = {{955.5, true}, {970, false}};
    for (const Case& c : cases) {
        StudioDriver d;
        const std::vector<double> out = d.run(sine(c.bins * bin, 48000, 24000), 2.0);
        const double level = engine_test::amplitude_at(out, 2 * c.bins * bin, 48000, 12000, 9600);
        if (c.passes)
            EXPECT_NEAR(level, 0.5, 0.05) << c.bins;
        else
            EXPECT_LT(level, 0.5e-3) << c.bins;
    }
}

TEST(StudioEngine, FrameWithoutPeaksAdvancesEveryBinAtItsCentre) {
    StudioDriver d;
    TOLVANEK_Program& p = d.p;
    for (int i = 0; i < 512; ++i) d.step(0, 1.5);  // the first frame: phases taken as analysed (all 0)
    p.finish_studio_frame(p.left);                  // a frame is worked off over the samples after it
    ASSERT_EQ(p.left.sframe, 1);
    for (int i = 0; i < 512; ++i) d.step(0, 1.5);  // silence: no bin beats its neighbours
    p.finish_studio_frame(p.left);
    EXPECT_EQ(p.np, 0);
    for (int u : {0, 1, 100, 2048})
        EXPECT_NEAR(jsfx::script::mem(p, p.left.soph + u), 2 * engine_test::pi * u / 4096 * 768, 1e-9) << u;
}

TEST(StudioEngine, RingsHoldOverLongRunsAtTheExtremeRatios) {
    // The records ring (256) and the stream ring (65,536) are reused many times over at +15 and -15;
    // the reader must stay within both and the level must not drift.
    for (double semitones : {15.0, -15.0}) {
        StudioDriver d;
        const double ratio = std::pow(2.0, semitones / 12);
        TolvanekChannel& ch = d.p.left;
        const std::vector<double> tone = sine(220, 48000, 48000);
        double first_level = 0, last_level = 0;
        for (int second = 0; second < 6; ++second) {
            std::vector<double> out(tone.size());
            for (size_t i = 0; i < tone.size(); ++i) {
                out[i] = d.step(tone[i], ratio);
                ASSERT_TRUE(std::isfinite(out[i]));
                ASSERT_LT(ch.nfc - ch.fci0, 256);
                ASSERT_LE(ch.sw_pos + d.p.ns - ch.sclr, 65536);
            }
            const double level = engine_test::amplitude_at(out, 220 * std::floor(512 * ratio + 0.5) / 512,
                                                           48000, 24000, 19200);
            if (second == 1) first_level = level;
            last_level = level;
        }
        EXPECT_GT(ch.nfc, 512) << "the records ring wrapped twice";
        EXPECT_NEAR(last_level, first_level, 1e-3) << semitones;
        EXPECT_NEAR(first_level, 0.5, 0.01) << semitones;
    }
}

TEST(StudioEngine, ChannelPathAtRatioOneEqualsTheDryPathDelayedByDs) {
    // Mix 100 % at pitch 0 gives low(Studio voice) + high(d); Mix 0 % gives low(d) + high(d), d the
    // input delayed by `ds`: equal once the Studio voice is the delayed input.
    const std::vector<double> in = engine_test::plucked_phrase(48000, 20000);
    const std::vector<double> mixed = render_studio(in, {{9, 100}});
    const std::vector<double> dry = render_studio(in, {{9, 0}});
    EXPECT_LT(engine_test::relative_error(mixed, dry, 0, in.size()), 1e-9)
        << dump("studio_path_mix100", mixed) << " " << dump("studio_path_mix0", dry);
}

TEST(StudioEngine, OctaveVoiceMeetsTheStudioVoice) {
    // At pitch -12 the octave above has ratio 1: it leaves its queue as the input delayed by 2m - 1
    // and is delayed by 5185 more, so with the dry band it gives the dry path delayed by `ds`, as
    // Mix 0 % does.
    const std::vector<double> in = engine_test::plucked_phrase(48000, 30000);
    const std::vector<double> dry = render_studio(in, {{9, 0}});
    const std::vector<double> out = render_studio(in, {{1, -12}, {3, 1}, {4, 100}});
    EXPECT_LT(engine_test::relative_error(out, dry, 0, in.size()), 1e-4)
        << dump("studio_octave", out) << " " << dump("studio_octave_dry", dry);
}

TEST(StudioEngine, HarmonyVoiceMeetsTheStudioVoice) {
    // A harmony voice of +12 at pitch -12 (ratio 1) at 0 dB, fully wet: twice the low band of the input,
    // which must arrive with the dry path, `ds` late.
    const std::vector<double> in = engine_test::tone_bursts(48000);
    const std::vector<double> dry = render_studio(in, {{9, 0}});
    const std::vector<double> out =
        render_studio(in, {{1, -12}, {10, 1}, {13, 12}, {14, 0}, {15, 0}, {16, 0}, {18, 100}});
    for (size_t burst = 12000; burst < in.size(); burst += 12000) {
        EXPECT_NEAR(engine_test::energy_centre(out, burst, 12000),
                    engine_test::energy_centre(dry, burst, 12000), 5.0)
            << burst;
        EXPECT_NEAR(engine_test::amplitude_at(out, 220, 48000, burst + 2400 + 6208 - 1200, 2400),
                    2 * engine_test::amplitude_at(dry, 220, 48000, burst + 2400 + 6208 - 1200, 2400), 0.02)
            << burst << ": " << dump("studio_harmony", out) << " " << dump("studio_harmony_dry", dry);
    }
}

}  // namespace

// A Studio frame is worked off over the samples after its own; the output must be the output of whole
// frames, bit for bit, at every ratio: at the low ones the reader reaches a new frame's stream slots
// soon after the frame's sample (right after a reset at once), and a change of pitch changes the
// reader's speed. Mono and true stereo input, with and without the octave voice, at both sizes.
TEST(StudioEngine, FramesSpreadOverTheHopGiveTheOutputOfWholeFrames) {
    struct Case {
        double rate, from, to;  // pitch in semitones before and after the change at 0.6 s
        bool stereo, octave;
    };
    const Case cases[] = {
        {48000, -15, -15, false, false}, {48000, -12, -12, true, false}, {48000, -9, -9, false, true},
        {48000, -5, 15, true, true},     {48000, 15, -15, false, false}, {48000, 7, -11, true, false},
        {96000, -15, 12, true, false},   {96000, -10, -10, false, true}, {96000, 3, -14, false, false},
    };
    for (const Case& c : cases) {
        const size_t frames = static_cast<size_t>(1.2 * c.rate), change = static_cast<size_t>(0.6 * c.rate);
        const std::vector<double> left_in = engine_test::plucked_phrase(c.rate, frames);
        std::vector<double> right_in(left_in);
        if (c.stereo)
            for (size_t i = 0; i < frames; ++i) right_in[i] = 0.7 * left_in[(i + 97) % frames];
        std::vector<double> outputs[2][2];
        for (int spread = 0; spread < 2; ++spread) {
            tolvanek::OfflineHost host(c.rate, 128);
            if (!spread) host.program().studio_spread_share = 0;
            host.set_slider(5, 3);
            host.set_slider(1, c.from);
            if (c.octave) {
                host.set_slider(3, 1);
                host.set_slider(4, 60);
            }
            std::vector<double> l(left_in), r(right_in);
            host.process(l.data(), r.data(), l.data(), r.data(), static_cast<int64_t>(change));
            host.set_slider(1, c.to);
            host.process(l.data() + change, r.data() + change, l.data() + change, r.data() + change,
                         static_cast<int64_t>(frames - change));
            outputs[spread][0] = std::move(l);
            outputs[spread][1] = std::move(r);
        }
        for (int channel = 0; channel < 2; ++channel) {
            const std::vector<double>& whole = outputs[0][channel];
            const std::vector<double>& spread = outputs[1][channel];
            size_t first_difference = frames;
            for (size_t i = 0; i < frames && first_difference == frames; ++i)
                if (std::memcmp(&whole[i], &spread[i], sizeof(double)) != 0) first_difference = i;
            EXPECT_EQ(first_difference, frames)
                << c.rate << " Hz, " << c.from << " -> " << c.to << (c.stereo ? " stereo" : " mono")
                << (c.octave ? " octave" : "") << ", channel " << channel;
        }
        double peak = 0;
        for (double v : outputs[1][0]) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.05) << "the render is not silence";
    }
}
