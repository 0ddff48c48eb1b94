// The LED display: the detected note and its octave, the shifted note, the pitch number, the tuner gauge
// with its centre lamp and arrows, the dot-matrix font and text; and the display's refusal to turn a torn
// or broken engine value into a note.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "runtime/gfx/gfx_builtins.h"
#include "runtime/slots.h"
#include "tests/interface/pixel_probes.h"

namespace {

using tolvanek_test::colour_near;
using tolvanek_test::count_pixels;
using tolvanek_test::FrameDriver;
using tolvanek_test::lamp_lit;
using tolvanek_test::led_lit;

double cents_above(double f, double cents) { return f * std::pow(2.0, cents / 1200); }

// One frame with the left tuner detecting `freq` (or nothing when `on` is 0).
void detect(FrameDriver& d, double freq, double on = 1) {
    d.p.left.tun_on = on;
    d.p.left.tun_f = freq;
    d.frame();
}

struct Probe {
    double x, y;  // layout units = pixels at 512 x 768
    bool lit;
};

void expect_probes(FrameDriver& d, const std::vector<Probe>& probes, const char* what) {
    for (const Probe& p : probes)
        EXPECT_EQ(colour_near(d, p.x, p.y, led_lit), p.lit) << what << ": probe " << p.x << ", " << p.y;
}

// Segment probes of the main note letter (height 24 at x 245.14, y 184) and the octave digit after it.
const Probe letter_top{251, 185, true}, letter_upper_right{256, 191, true}, letter_bottom{251, 206, true};
const Probe octave_middle{263, 201, true}, octave_top{263, 196, true};

Probe off(Probe p) {
    p.lit = false;
    return p;
}

TEST(NoteDisplay, ShowsTheDetectedNoteAndOctave) {
    struct Case {
        double freq;
        double k, octave;
        std::vector<Probe> probes;
    } const cases[] = {
        // A 4: the letter A (no bottom bar), the digit 4 (middle bar, no top bar).
        {440, 9, 4, {letter_top, letter_upper_right, off(letter_bottom), octave_middle, off(octave_top)}},
        // E 2: no upper right bar; the digit 2 has a top bar.
        {82.41, 4, 2, {letter_top, off(letter_upper_right), letter_bottom, octave_top}},
    };
    for (const Case& c : cases) {
        FrameDriver d;
        detect(d, c.freq);
        EXPECT_EQ(d.p.tg_on, 1);
        EXPECT_EQ(d.p.tg_k, c.k) << c.freq;
        EXPECT_EQ(d.p.tg_o, c.octave) << c.freq;
        EXPECT_EQ(d.p.tg_w, 21.72);
        expect_probes(d, c.probes, "note");
    }
}

TEST(NoteDisplay, SharpNotesWidenTheBlockAndLightTheSign) {
    FrameDriver d;
    detect(d, 466.16);  // A#4
    EXPECT_EQ(d.p.tg_k, 10);
    EXPECT_EQ(d.p.tg_w, 31.72);
    // Block from 256 - 15.86; the sign after the letter at x 255.62, its first vertical bar at +1.98.
    EXPECT_TRUE(colour_near(d, 257.6 + 0.3, 188, led_lit));
    detect(d, 261.63);  // C4
    EXPECT_EQ(d.p.tg_k, 0);
    EXPECT_EQ(d.p.tg_o, 4);
}

TEST(NoteDisplay, ShiftedNoteFollowsTheDetectedOneAfterABar) {
    FrameDriver d;
    d.slider(6) = 1;  // engaged
    d.p.rr = std::pow(2.0, -2.0 / 12);
    detect(d, 82.41);  // E2 sounds as D2
    EXPECT_EQ(d.p.tg_br, 1);
    EXPECT_EQ(d.p.tg_rn, 38);
    EXPECT_EQ(d.p.tg_rk, 2);
    EXPECT_EQ(d.p.tg_ro, 2);
    expect_probes(d, {{279, 200, true},                   // the opening bar at x 279.86
                      {293, 195, true}, {289, 189, false},  // d: upper right lit, no top bar
                      {299, 198, true},                   // its octave 2, top bar
                      {305, 200, true}},                  // the closing bar at x 305.94
                  "shifted");
    // Bypassed, the shift is not shown.
    d.slider(6) = 0;
    detect(d, 82.41);
    EXPECT_EQ(d.p.tg_br, 0);
    EXPECT_FALSE(colour_near(d, 293, 195, led_lit));
}

TEST(NoteDisplay, KeepsTheLastNoteDarkWhenDetectionStops) {
    FrameDriver d;
    d.frame();
    EXPECT_EQ(d.p.tg_have, 0);
    EXPECT_EQ(count_pixels(d, 240, 180, 275, 210, [](uint32_t c) { return c == led_lit; }), 0);
    detect(d, 440);
    detect(d, 440, 0);
    EXPECT_EQ(d.p.tg_have, 1);
    EXPECT_EQ(d.p.tg_k, 9);  // the layout of the last note
    EXPECT_EQ(count_pixels(d, 240, 180, 275, 210, [](uint32_t c) { return c == led_lit; }), 0);
}

TEST(PitchNumber, ShowsThePitchInItsMode) {
    struct Case {
        double pitch, step;
        double shown;
        std::vector<Probe> probes;
    } const cases[] = {
        // FREE -2.5: minus at x 153..158 before "2.50"; the point at 174.28.
        {-2.5, 0, -2.5, {{155, 191, true}, {175, 198, true}}},
        // STEP -2.5 rounds to -2: the minus moves next to the single digit.
        {-2.5, 1, -2, {{181, 191, true}, {155, 191, false}, {175, 198, false}}},
        {0.004, 0, 0.004, {{155, 191, false}, {192, 185, false}, {192, 199, false}}},
    };
    for (const Case& c : cases) {
        FrameDriver d;
        d.slider(1) = c.pitch;
        d.slider(2) = c.step;
        d.frame();
        EXPECT_EQ(d.p.tg_sv, c.shown);
        expect_probes(d, c.probes, "pitch number");
    }
}

TEST(TunerGauge, NeedleLampAndArrowsFollowTheCents) {
    constexpr double step_x0 = 152, step_dx = 104.0 / 15;
    struct Case {
        double cents;
        double step;
        bool lamp, flat, sharp;
    } const cases[] = {
        {0, 15, true, false, false},   {10, 18, false, false, true}, {-2.9, 14, true, false, false},
        {-50, 0, false, true, false},  {49.9, 30, false, false, true}, {-10, 12, false, true, false},
    };
    for (const Case& c : cases) {
        FrameDriver d;
        detect(d, cents_above(440, c.cents));
        EXPECT_EQ(d.p.tg_li, c.step) << c.cents;
        EXPECT_EQ(colour_near(d, 256, 224, lamp_lit), c.lamp) << c.cents;
        if (c.step != 15) {
            EXPECT_TRUE(colour_near(d, step_x0 + step_dx * c.step, 224, led_lit)) << c.cents;
        }
        EXPECT_EQ(colour_near(d, 140, 224, led_lit), c.flat) << c.cents;
        EXPECT_EQ(colour_near(d, 372, 224, led_lit), c.sharp) << c.cents;
        // Exactly one amber step besides the lamp at most.
        int lit_steps = 0;
        for (int s = 0; s <= 30; ++s)
            if (s != 15 && colour_near(d, step_x0 + step_dx * s, 224, led_lit, 0)) ++lit_steps;
        EXPECT_EQ(lit_steps, c.step == 15 ? 0 : 1) << c.cents;
    }
}

TEST(TunerGauge, NothingDetectedLightsNothing) {
    FrameDriver d;
    detect(d, 440, 0);
    EXPECT_EQ(d.p.tg_li, -99);
    EXPECT_EQ(d.p.tg_in, 0);
    EXPECT_FALSE(colour_near(d, 256, 224, lamp_lit));
    EXPECT_EQ(count_pixels(d, 130, 215, 385, 232, [](uint32_t c) { return c == led_lit; }), 0);
}

TEST(TunerGauge, RightChannelAnswersWhenTheLeftFindsNothing) {
    FrameDriver d;
    d.p.right.tun_on = 1;
    d.p.right.tun_f = 220;
    detect(d, 1000, 0);
    EXPECT_EQ(d.p.tun_f, 220);
    EXPECT_EQ(d.p.tg_k, 9);
    EXPECT_EQ(d.p.tg_o, 3);
}

// The audio thread writes these values while the display reads them; a value that is no frequency or no
// ratio must show as nothing, never as a note, a step or a shift made from NaN.
TEST(TunerGauge, BrokenEngineValuesShowNoNote) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (double f : {nan, inf, -inf, 0.0, -440.0}) {
        FrameDriver d;
        detect(d, f);
        EXPECT_EQ(d.p.tg_on, 0) << f;
        EXPECT_EQ(d.p.tg_have, 0) << f;
        EXPECT_EQ(d.p.tg_li, -99) << f;
        EXPECT_FALSE(std::isnan(d.p.tun_f)) << f;
        EXPECT_FALSE(colour_near(d, 256, 224, lamp_lit)) << f;
    }
    for (double ratio : {nan, inf, 0.0, -1.0}) {
        FrameDriver d;
        d.slider(6) = 1;
        d.p.rr = ratio;
        detect(d, 440);
        EXPECT_EQ(d.p.tg_k, 9) << ratio;
        EXPECT_EQ(d.p.tg_br, 0) << ratio;
        EXPECT_EQ(d.p.tg_rn, 69) << ratio;
    }
}

TEST(DotMatrix, FontHoldsItsGlyphsFromItsBase) {
    FrameDriver d;
    d.frame();
    EXPECT_EQ(d.p.dm_ok, 1);
    EXPECT_EQ(d.p.dmf, 765400);
    const auto row = [&](char c, int r) { return jsfx::script::mem(d.p, 765400 + (c - 32) * 7 + r); };
    EXPECT_EQ(row('A', 0), 14);
    EXPECT_EQ(row('A', 3), 31);
    EXPECT_EQ(row('%', 6), 3);
    EXPECT_EQ(row('#', 2), 31);
    EXPECT_EQ(row('Y', 6), 4);
    for (char blank : {' ', 'K', 'Q', 'W', 'Z', '!', '_'})
        for (int r = 0; r < 7; ++r) EXPECT_EQ(row(blank, r), 0) << blank;
    // Built once: a glyph changed afterwards stays changed.
    jsfx::script::mem(d.p, 765400 + ('A' - 32) * 7) = 1;
    d.frame();
    EXPECT_EQ(row('A', 0), 1);
}

// The pixels of a 60 x 14 box at (20, 300) after the text is drawn there over black.
std::vector<uint32_t> dot_text(FrameDriver& d, double text, double style, double x = 22) {
    d.frame();
    d.p.call_builtin(jsfx::builtins::gfx_set, 0.0, 0.0, 0.0, 1.0);
    d.p.call_builtin(jsfx::builtins::gfx_rect, 20.0, 300.0, 60.0, 14.0);
    d.p.draw_dot_matrix_text(text, x, 302, 1, style);
    std::vector<uint32_t> box;
    for (int y = 300; y < 314; ++y)
        for (int px = 20; px < 80; ++px) box.push_back(d.pixel(px, y));
    return box;
}

TEST(DotMatrix, LowerCaseDrawsAsUpperCaseAndMissingGlyphsAsBlankCells) {
    FrameDriver d;
    // "v1.6.0" is the version literal; its first two cells read as "V1".
    std::vector<uint32_t> lower = dot_text(d, 10000, 2), upper = dot_text(d, TOLVANEK_Program::lit_v1, 2);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(lower[y * 60 + x], upper[y * 60 + x]) << x << ", " << y;
    // "KEY": the K is a blank cell of full width, so "EY" stands one cell to the right.
    std::vector<uint32_t> key = dot_text(d, TOLVANEK_Program::lit_key, 2);
    std::vector<uint32_t> ey = dot_text(d, TOLVANEK_Program::lit_letter_e, 2, 28);
    for (int y = 0; y < 14; ++y)
        for (int x = 6; x < 12; ++x) EXPECT_EQ(key[y * 60 + x], ey[y * 60 + x]) << x << ", " << y;
    const uint32_t unlit = tolvanek_test::opaque(0.13, 0.085, 0.045);
    // A dot of pitch 1 is the pixel at (x - 0.5, y - 0.5) rounded down: the cell is box columns 1..5, rows 1..7.
    for (int y = 1; y < 8; ++y)
        for (int x = 1; x < 6; ++x) EXPECT_EQ(key[y * 60 + x], unlit) << x << ", " << y;
}

TEST(DotMatrix, StylesColourTheLitDots) {
    struct Case {
        double style;
        uint32_t lit;
    } const cases[] = {
        {0, tolvanek_test::opaque(0.13, 0.085, 0.045)}, {1, tolvanek_test::opaque(0.6, 0.38, 0.13)},
        {2, tolvanek_test::opaque(1, 0.76, 0.33)},      {3, tolvanek_test::opaque(0.86, 0.58, 0.22)},
        {7, tolvanek_test::opaque(0.6, 0.38, 0.13)},
    };
    FrameDriver d;
    for (const Case& c : cases) {
        // "E": its top row is five lit dots, its second row one lit dot on the left.
        std::vector<uint32_t> box = dot_text(d, TOLVANEK_Program::lit_letter_e, c.style);
        EXPECT_EQ(box[1 * 60 + 3], c.lit) << "style " << c.style;
        EXPECT_EQ(box[2 * 60 + 3], tolvanek_test::opaque(0.13, 0.085, 0.045)) << "style " << c.style;
    }
}

}  // namespace
