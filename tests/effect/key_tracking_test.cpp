// Guards the key tracking: the interval each voice takes for a played note in a key and scale (scale
// steps in 7-note scales, nearest scale tone otherwise with ties toward the played note, true modulo
// for notes below the key), the held note's 0.7-semitone hysteresis and its loss with the tuner, the
// clearing of a voice's area when it starts, and the bin limits. At signal level, a G# in E major
// comes out with its diatonic third and fifth, and a drift of 0.6 semitone keeps the held note while
// 0.8 moves it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hosting/offline_host.h"
#include "engine_signal.h"
#include "runtime/slots.h"
#include "tone_measure.h"

namespace {

using jsfx::script::mem;

constexpr double rate = 48000;

double note_hz(double note) { return 440 * std::pow(2.0, (note - 69) / 12); }

// A program after one block with harmony on and the given settings, its tuner not yet locked.
struct Tracking {
    tolvanek::OfflineHost host{rate};
    TOLVANEK_Program& p = host.program();
    Tracking(double key, double scale, double v1, double v2 = 0, double v3 = 0, double pitch = 0) {
        configure(key, scale, v1, v2, v3, pitch);
    }
    // New settings and a block; the held note is dropped.
    void configure(double key, double scale, double v1, double v2 = 0, double v3 = 0, double pitch = 0) {
        host.set_slider(10, 1);
        host.set_slider(11, key);
        host.set_slider(12, scale);
        host.set_slider(13, v1);
        host.set_slider(14, v2);
        host.set_slider(15, v3);
        host.set_slider(1, pitch);
        host.begin_block(64);
        p.left.h_have = 0;
    }
    // The tuner hears `hz`; one more block of key tracking for the left channel.
    void hear(double hz, bool on = true) {
        p.left.tun_on = on ? 1 : 0;
        p.left.tun_f = hz;
        p.track_key(p.left);
    }
    double interval(int voice) { return 12 * std::log2(mem(p, p.left.hrt + voice) / p.rr); }
};

struct IntervalCase {
    const char* what;
    double key, scale;
    double played;  // MIDI note heard after the main shift
    double voice, expected;
    double pitch = 0;
};

TEST(KeyTracking, VoiceIntervalsFollowTheKeyAndScale) {
    enum { C = 0, D = 2, E = 4, G = 7, A = 9 };
    enum { major, minor, harmonic_minor, dorian, phrygian, mixolydian, minor_pentatonic, blues };
    const IntervalCase cases[] = {
        {"E major, G# +4: minor third up to B", E, major, 68, 4, 3},
        {"E major, E +4: major third", E, major, 64, 4, 4},
        {"E major, G# +7: fifth to D#", E, major, 68, 7, 7},
        {"E major, E -9: sixth down to G#", E, major, 64, -9, -8},
        {"E major, F# -4: third down to D#", E, major, 66, -4, -3},
        {"E major, E -3: third down to C#", E, major, 64, -3, -3},
        {"E major, A +12: octave", E, major, 69, 12, 12},
        {"E major, D# +12: octave", E, major, 63, 12, 12},
        {"E major, E +6: nearest tone, tie toward the note", E, major, 64, 6, 5},
        {"E major, E -6: nearest tone, tie toward the note", E, major, 64, -6, -5},
        {"C major, F# +4: outside the scale, tie toward the note", C, major, 66, 4, 3},
        {"C major, F# +1: outside the scale, lands on G", C, major, 66, 1, 1},
        {"A minor, A +4: minor third", A, minor, 69, 4, 3},
        {"A harmonic minor, E +4: major third to G#", A, harmonic_minor, 76, 4, 4},
        {"D dorian, D +9: major sixth", D, dorian, 62, 9, 9},
        {"E phrygian, E +2: minor second", E, phrygian, 64, 2, 1},
        {"G mixolydian, G +11: minor seventh", G, mixolydian, 67, 11, 10},
        {"E minor pentatonic, E -4: nearest below is B", E, minor_pentatonic, 64, -4, -5},
        {"E minor pentatonic, G +4: in the scale, kept", E, minor_pentatonic, 67, 4, 4},
        {"E blues, E +4: tie toward the note", E, blues, 64, 4, 3},
        {"E blues, E +6: the blue note is in the scale", E, blues, 64, 6, 6},
        {"E major, C# below the key (note 1): true modulo", E, major, 1, 4, 3, -15},
    };
    Tracking t(0, 0, 0);
    for (const IntervalCase& c : cases) {
        t.configure(c.key, c.scale, c.voice, 0, 0, c.pitch);
        t.hear(note_hz(c.played - c.pitch));
        ASSERT_EQ(t.p.left.h_n, c.played) << c.what;
        EXPECT_NEAR(t.interval(0), c.expected, 1e-9) << c.what;
    }
}

TEST(KeyTracking, WithoutANoteTheVoicesSitAsOnTheRoot) {
    struct Case {
        double hz;
        bool tuner_on;
    } const cases[] = {{0, false}, {19.9, true}, {20, true}};
    for (const Case& c : cases) {
        Tracking t(4, 0, 4, -9);  // E major: a major third and a minor sixth down from E
        t.hear(note_hz(68));      // G#: +4 would be +3
        t.hear(c.hz, c.tuner_on);
        EXPECT_NEAR(t.interval(0), 4, 1e-9) << c.hz;
        EXPECT_NEAR(t.interval(1), -8, 1e-9) << c.hz;
        EXPECT_EQ(t.p.left.h_have, c.tuner_on ? 1.0 : 0.0) << c.hz;  // held only while the tuner still has a pitch
    }
}

TEST(KeyTracking, HeldNoteHysteresis) {
    struct Case {
        double drift;  // semitones from the held G# (68)
        double held;
    } const cases[] = {{0.6, 68}, {-0.6, 68}, {0.69, 68}, {0.8, 69}, {-0.8, 67}, {1.6, 70}};
    for (const Case& c : cases) {
        Tracking t(4, 0, 4);
        t.hear(note_hz(68));
        t.hear(note_hz(68 + c.drift));
        EXPECT_EQ(t.p.left.h_n, c.held) << c.drift;
    }
    {
        Tracking t(4, 0, 4);  // a lost pitch drops the held note: the next one is taken at once
        t.hear(note_hz(68));
        t.hear(note_hz(68), false);
        EXPECT_EQ(t.p.left.h_have, 0.0);
        t.hear(note_hz(68.6));
        EXPECT_EQ(t.p.left.h_n, 69);
    }
    {
        Tracking t(4, 0, 4);  // harmony off: the held note stays as it was
        t.hear(note_hz(68));
        t.p.h_on = 0;
        t.hear(note_hz(62));
        EXPECT_EQ(t.p.left.h_n, 68);
        EXPECT_EQ(t.p.left.h_have, 1.0);
    }
}

TEST(KeyTracking, AStartingVoiceClearsItsAreaOnce) {
    Tracking t(4, 0, 0, 7);  // voice 1 runs, voice 0 does not
    TOLVANEK_Program& p = t.p;
    EXPECT_EQ(mem(p, p.left.hact + 0), 0.0);
    EXPECT_EQ(mem(p, p.left.hact + 1), 1.0);
    for (int i = 0; i < 16384; ++i) mem(p, p.left.harm + i) = 1;
    mem(p, p.left.harm + 16384 + 100) = 1;
    p.slider_var(13) = 4;
    p.track_key(p.left);
    EXPECT_EQ(mem(p, p.left.hact + 0), 1.0);
    EXPECT_EQ(mem(p, p.left.harm + 0), 0.0);
    EXPECT_EQ(mem(p, p.left.harm + 14399), 0.0);
    EXPECT_EQ(mem(p, p.left.harm + 14400), 1.0);         // past the voice's blocks: untouched
    EXPECT_EQ(mem(p, p.left.harm + 16384 + 100), 1.0);  // voice 1 was already running
    mem(p, p.left.harm + 5) = 1;
    p.track_key(p.left);
    EXPECT_EQ(mem(p, p.left.harm + 5), 1.0);  // still running: no second clear
    p.h_on = 0;
    p.track_key(p.left);
    EXPECT_EQ(mem(p, p.left.hact + 0) + mem(p, p.left.hact + 1) + mem(p, p.left.hact + 2), 0.0);
}

TEST(KeyTracking, BinLimitsCoverEveryRunningVoice) {
    struct Case {
        double harmony, mode, v1, v2;
        double kps;
    } const cases[] = {
        {0, 0, -12, 0, 608},   // harmony off: the main voice's limit
        {0, 1, -12, 0, 608},   // octave up: kp2 = 312 is below kp
        {1, 0, -12, 0, 1201},  // a voice an octave down needs bins up to 1201
        {1, 0, 0, 12, 608},    // a voice up needs fewer than the main voice
    };
    for (const Case& c : cases) {
        tolvanek::OfflineHost host(rate);
        TOLVANEK_Program& p = host.program();
        host.set_slider(10, c.harmony);
        host.set_slider(3, c.mode);
        host.set_slider(4, 50);
        host.set_slider(13, c.v1);
        host.set_slider(14, c.v2);
        host.begin_block(64);
        EXPECT_EQ(p.left.kps, c.kps) << c.harmony << " " << c.mode << " " << c.v1;
        EXPECT_EQ(p.left.ka, c.kps + 3);
        EXPECT_EQ(p.right.ka, c.kps + 3);
        if (c.v1 == -12) {
            EXPECT_EQ(mem(p, p.left.hkp + 0), 1201);  // set for running and idle voices alike
        }
    }
    {
        tolvanek::OfflineHost host(rate);  // octave down in Oct mode: kp2 = 1201
        host.set_slider(3, 1);
        host.set_slider(4, -50);
        host.begin_block(64);
        EXPECT_EQ(host.program().left.kps, 1201);
    }
}

// The harmonised left channel at signal level: the input, its voices, the held note.
struct HarmonyRender {
    std::vector<double> out;
    double held_note;
};

HarmonyRender harmonise(const std::vector<double>& in, double v1, double v2) {
    tolvanek::OfflineHost host(rate);
    host.set_slider(10, 1);
    host.set_slider(11, 4);  // E
    host.set_slider(12, 0);  // Major
    host.set_slider(13, v1);
    host.set_slider(14, v2);
    host.set_slider(16, 0);  // harmony level 0 dB
    return {engine_test::render(host, in), host.program().left.h_n};
}

TEST(KeyTrackingSignal, GSharpInEMajorGetsItsThirdAndFifth) {
    const double g_sharp = 207.65;
    const size_t start = 24576, window = 12288;
    const HarmonyRender r = harmonise(engine_test::sine(g_sharp, rate, start + 2 * window + 512, 0.5), 4, 7);
    EXPECT_EQ(r.held_note, 56);  // G#3
    struct Voice {
        double hz, quoted, level;  // Spread on: the left channel has voice 1 at 1 and voice 2 at 0.35
    } const voices[] = {{g_sharp * std::pow(2.0, 3 / 12.0), 246.94, 1}, {g_sharp * std::pow(2.0, 7 / 12.0), 311.13, 0.35}};
    for (const Voice& v : voices) {
        const double f = engine_test::frequency_near(r.out, v.hz, rate, start, window);
        EXPECT_NEAR(engine_test::cents(f, v.hz), 0, 0.1) << v.quoted << "; " << engine_test::dump("harmony", r.out);
        EXPECT_NEAR(engine_test::cents(f, v.quoted), 0, 0.1) << v.quoted;
        EXPECT_NEAR(engine_test::db(engine_test::level_at(r.out, v.hz, rate, start, 2 * window) / 0.5),
                    engine_test::db(v.level), 0.1)
            << v.quoted;
    }
}

struct DriftCase {
    double drift, held, interval;  // G# held: +4 is a third of 3; A held: +4 is a third of 4
};

class HeldNoteDrift : public ::testing::TestWithParam<DriftCase> {};

TEST_P(HeldNoteDrift, SixTenthsKeepTheNoteEightTenthsMoveIt) {
    const DriftCase& c = GetParam();
    const double first = note_hz(68), second = note_hz(68 + c.drift);
    const size_t change = 24576, start = change + 16384, window = 12288;
    std::vector<double> in(start + 2 * window + 512);
    double phase = 0;
    for (size_t i = 0; i < in.size(); ++i) {  // phase-continuous step in frequency
        in[i] = 0.5 * std::sin(phase);
        phase += 2 * engine_test::pi * (i < change ? first : second) / rate;
    }
    const HarmonyRender r = harmonise(in, 4, 0);
    EXPECT_EQ(r.held_note, c.held);
    const double voice = second * std::pow(2.0, c.interval / 12);
    const double f = engine_test::frequency_near(r.out, voice, rate, start, window);
    EXPECT_NEAR(engine_test::cents(f, voice), 0, 0.1) << engine_test::dump("drift", r.out);
}

INSTANTIATE_TEST_SUITE_P(KeyTrackingSignal, HeldNoteDrift, ::testing::Values(DriftCase{0.6, 68, 3}, DriftCase{0.8, 69, 4}),
                         [](const auto& info) { return info.param.drift < 0.7 ? "six_tenths" : "eight_tenths"; });

}  // namespace
