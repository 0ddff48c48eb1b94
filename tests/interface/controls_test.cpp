// The face's controls played with the pointer: presses, drags, double clicks and the wheel, what each
// tells the host, and the texts the face writes (cut readouts, status lines).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/interface/control_fixture.h"

namespace {

using tolvanek_test::bit;
using tolvanek_test::FrameDriver;
using tolvanek_test::Pedal;

// Both cut knobs write their readout into this one string, so a test has to read it straight after
// the draw it is about.
constexpr double cut_readout = 90011;  // #cutv
// The handles have a gap: the fourth line is read from 90017, not 90016, so the strings can't be
// reached by counting up from status_0.
constexpr double status_0 = 90013, status_1 = 90014, status_2 = 90015, status_4 = 90017;

// One press on a switch: `before` is written into the slider, and `after` is compared exactly,
// because these sliders hold whole numbers.
struct PressCase {
    const char* what;
    double x, y;
    int slider;
    double before, after;
    // The whole expected mask, not just the switch's own bit. FREE to STEP expects bit(1) | bit(2)
    // = 1 | 2 = 3, because that press also reports the pitch it rounds.
    uint64_t announced;
};

TEST(FaceControls, APressFlipsItsSwitchAndTellsTheHost) {
    // Slider 5 goes to 3 from 1 as well as from 2, but from 3 it goes to 0, so the value it had
    // before MIX does not come back.
    const PressCase cases[] = {
        {"STEP to FREE", 300, 397, 2, 1, 0, bit(2)},
        {"FREE to STEP", 200, 397, 2, 0, 1, bit(1) | bit(2)},
        {"TUNE to OCT", 159.5, 483.5, 3, 0, 1, bit(3)},
        {"OCT to TUNE", 140, 520, 3, 1, 0, bit(3)},
        {"PG to MIX", 354.5, 483.5, 5, 2, 3, bit(5)},
        {"MIX to PLAY gives LD", 354.5, 483.5, 5, 3, 0, bit(5)},
        {"LD0 to MIX", 380, 440, 5, 1, 3, bit(5)},
        {"footswitch off", 255.5, 618, 6, 1, 0, bit(6)},
        {"footswitch on", 290, 630, 6, 0, 1, bit(6)},
    };
    for (const PressCase& c : cases) {
        // Each case gets a fresh pedal. Two of them press the same spot (354.5, 483.5), and on a
        // shared pedal the later one would be a quick second press there.
        Pedal t;
        t.frame(0, 0);
        t.slider(c.slider) = c.before;
        // Empties the masks after the setup, so the exact comparison below sees the marks of this
        // click alone.
        t.take_automated();
        // The click is two frames, and the masks gather the marks of both. A switch that flipped
        // again on the release would be back at `before`.
        t.click(c.x, c.y);
        EXPECT_EQ(t.slider(c.slider), c.after) << c.what;
        EXPECT_EQ(t.take_automated(), c.announced) << c.what;
        EXPECT_EQ(t.p.drag, 0) << c.what;
    }
}

TEST(FaceControls, SwitchingToStepRoundsThePitchAndBackToFreeKeepsIt) {
    Pedal t;
    t.slider(2) = 0;
    t.slider(1) = 7.3;
    t.click(300, 397);
    EXPECT_EQ(t.slider(2), 1);
    EXPECT_EQ(t.slider(1), 7);
    // Without this, the second click on the same spot would follow the first by two frames, well
    // inside the double click time.
    t.pause();
    t.click(300, 397);
    EXPECT_EQ(t.slider(2), 0);
    EXPECT_EQ(t.slider(1), 7);
}

TEST(FaceControls, PressesOutsideEveryZoneAndHeldButtonsChangeNothing) {
    Pedal t;
    t.frame(0, 0);
    t.take_automated();
    t.click(450, 400);  // the plate beside the controls
    t.press(470, 300);  // a press that starts off the controls...
    // The button is down over STEP/FREE here, but only the frame in which it goes down counts as a
    // press, so the switch must not flip.
    t.move(300, 397);   // ...and slides over STEP/FREE while held
    t.release(300, 397);
    EXPECT_EQ(t.slider(2), 1);
    EXPECT_EQ(t.take_automated(), 0u);
}

TEST(FaceControls, APressUnderAnOpenMenuOrInTheBarsReachesNoControl) {
    struct Case {
        const char* what;
        // Points to the program variable that is set to 1 to open the box, or is null for the
        // bottom bar, where nothing has to be open.
        double TOLVANEK_Program::*open;
        double x, y;
    };
    const Case cases[] = {
        {"preset menu over PITCH", &TOLVANEK_Program::pm_open, 254.5, 311},
        {"About box over the footswitch", &TOLVANEK_Program::show_about, 255.5, 618},
        {"bottom bar", nullptr, 255.5, 720},
    };
    for (const Case& c : cases) {
        Pedal t;
        if (c.open) t.p.*c.open = 1;
        t.take_automated();
        t.press(c.x, c.y);
        // If the press had got through to PITCH, this move of 50 right and 50 up would turn it by
        // 100 * 0.07 = 7 semitones, which the check on slider 1 would catch.
        t.move(c.x + 50, c.y - 50);
        EXPECT_EQ(t.p.drag, 0) << c.what;
        t.release(c.x + 50, c.y - 50);
        EXPECT_EQ(t.slider(1), 0) << c.what;
        EXPECT_EQ(t.slider(6), 1) << c.what;
        EXPECT_EQ(t.take_automated(), 0u) << c.what;
    }
}

// foot_down follows the button and not the pointer: it stays 1 while the held pointer wanders away
// and falls only in the frame of the release.
TEST(FaceControls, TheFootswitchLooksHeldUntilTheButtonIsUp) {
    Pedal t;
    t.press(255.5, 618);
    EXPECT_EQ(t.p.foot_down, 1);
    t.move(300, 700);
    EXPECT_EQ(t.p.foot_down, 1);
    EXPECT_EQ(t.slider(6), 0);  // toggled on the press, not again on the release
    t.release(300, 700);
    EXPECT_EQ(t.p.foot_down, 0);
    EXPECT_EQ(t.slider(6), 0);
}

struct DragCase {
    const char* what;
    double x0, y0, x1, y1;
    int modifiers;
    int slider;
    double before, step_mode;  // step_mode: slider 2
    // The value once the whole drag is over, after limiting to the knob's range and rounding:
    // whole semitones in STEP, whole Hz for the cuts.
    double after;
};

TEST(FaceControls, ADragMovesItsKnobByTheWayRightPlusTheWayUp) {
    // PITCH turns 0.07 semitones a unit, so 100 right plus 100 up gives 200 * 0.07 = 14, and Shift
    // or Control scales that by 0.15 to 2.1. OCTAVE turns 0.9 a unit: 50 gives 45. The cuts run on
    // a logarithmic scale, 0.006 of their range a unit: 83.33 units are half the way, and 20 *
    // 25^0.5 = 100 Hz.
    const DragCase cases[] = {
        {"PITCH 100 right and 100 up", 254.5, 311, 354.5, 211, 0, 1, 0, 1, 14},
        {"PITCH with Shift", 254.5, 311, 354.5, 211, FrameDriver::mouse_shift, 1, 0, 0, 2.1},
        {"PITCH with Control", 254.5, 311, 354.5, 211, FrameDriver::mouse_control, 1, 0, 0, 2.1},
        {"PITCH with Shift in STEP", 254.5, 311, 354.5, 211, FrameDriver::mouse_shift, 1, 0, 1, 2},
        {"PITCH down and left", 254.5, 311, 204.5, 361, 0, 1, 3, 0, -4},
        {"PITCH past its end", 254.5, 311, 500, 0, 0, 1, 10, 1, 15},
        {"OCTAVE 50 right", 254.5, 481, 304.5, 481, 0, 4, 0, 1, 45},
        {"OCTAVE past its end", 254.5, 481, 0, 760, 0, 4, 20, 1, -100},
        {"LOW CUT from its stop by 83.33", 156, 609, 239.33, 609, 0, 7, 20, 1, 100},
        {"LOW CUT to its top", 156, 609, 156, 400, 0, 7, 20, 1, 500},
        {"HIGH CUT half way", 357.5, 609, 357.5, 525.67, 0, 8, 1500, 1, 5477},
        {"HIGH CUT down to its stop", 357.5, 609, 300, 760, 0, 8, 20000, 1, 1500},
    };
    for (const DragCase& c : cases) {
        Pedal t;
        t.slider(2) = c.step_mode;
        t.slider(c.slider) = c.before;
        // Four steps show that rounding must not build up. With Shift in STEP each frame adds
        // 0.525; going on from the rounded value would climb 1, 2, 3, 4, while the right result is
        // 2.1 rounded to 2.
        t.drag(c.x0, c.y0, c.x1, c.y1, 4, c.modifiers);
        EXPECT_NEAR(t.slider(c.slider), c.after, 1e-9) << c.what;
        EXPECT_EQ(t.p.drag, 0) << c.what;
    }
}

TEST(FaceControls, ADragTellsTheHostOnEveryFrameAndOnTheRelease) {
    Pedal t;
    t.slider(2) = 0;
    t.frame(0, 0);
    t.take_automated();
    t.press(156, 609);
    // While a drag runs, `drag` holds the number of the slider being turned, and 0 means that none
    // is.
    EXPECT_EQ(t.p.drag, 7);
    EXPECT_EQ(t.take_automated(), bit(7));  // the press frame already drags (by nothing)
    for (int k = 1; k <= 5; ++k) {
        t.move(156 + 10 * k, 609);
        EXPECT_EQ(t.take_automated(), bit(7)) << k;
    }
    t.move(206, 609);  // held still: still marked
    EXPECT_EQ(t.take_automated(), bit(7));
    t.release(206, 609);
    // The release frame still marks the slider, although it is also the frame that ends the drag
    // and sets `drag` back to 0.
    EXPECT_EQ(t.take_automated(), bit(7));
    EXPECT_EQ(t.p.drag, 0);
    t.frame(250, 609);
    EXPECT_EQ(t.take_automated(), 0u);
}

TEST(FaceControls, ADragFollowsThePointerOffItsKnobAndKeepsTheFineSteps) {
    Pedal t;
    t.slider(2) = 0;
    t.press(254.5, 311);
    // 389 units down would be 27.23 semitones, so the value stops at -15 and the rest of the way
    // is dropped. If the surplus were kept, the next move would end at -17.23 and still read -15.
    t.move(254.5, 700);  // far below, outside the knob: the drag goes on
    EXPECT_EQ(t.slider(1), -15);
    t.move(254.5, 700 - 1000.0 / 7);  // 10 semitones back up from the clamped end
    EXPECT_NEAR(t.slider(1), -5, 1e-9);
    // The release lies about 57 units above the last move, worth 4 semitones, yet the pitch stays
    // at -5: the release frame does not turn the knob.
    t.release(254.5, 500);
    EXPECT_NEAR(t.slider(1), -5, 1e-9);
}

// The drag has to carry its unrounded value from frame to frame. If it went on from the rounded
// slider, each 0.07 would round back to 0 and a slow drag could not leave its semitone.
TEST(FaceControls, SlowStepDragsStillCrossWholeSemitones) {
    Pedal t;
    ASSERT_EQ(t.slider(2), 1);
    t.press(254.5, 311);
    for (int k = 1; k <= 20; ++k) t.move(254.5 + k, 311);  // 1 unit a frame is 0.07 semitones
    EXPECT_EQ(t.slider(1), 1);                              // 1.4 rounds to 1
    t.release(274.5, 311);
}

struct DoubleClickCase {
    const char* what;
    double x, y;
    int slider;
    double before, reset;
};

TEST(FaceControls, ADoubleClickResetsAKnobAndStartsNoDrag) {
    const DoubleClickCase cases[] = {
        {"PITCH", 254.5, 311, 1, 9, 0},
        {"OCTAVE", 254.5, 481, 4, -40, 0},
        {"LOW CUT", 156, 609, 7, 300, 20},
        {"HIGH CUT", 357.5, 609, 8, 3000, 20000},
    };
    for (const DoubleClickCase& c : cases) {
        Pedal t;
        t.slider(c.slider) = c.before;
        t.click(c.x, c.y);
        // Clears the marks of the first click, whose press already counts as a drag, so the next
        // check sees only those of the reset.
        t.take_automated();
        // Two units off in both directions is still close enough for a double click. The reset
        // comes with this second press, before any release.
        t.press(c.x + 2, c.y + 2);
        EXPECT_EQ(t.slider(c.slider), c.reset) << c.what;
        EXPECT_EQ(t.take_automated(), bit(c.slider)) << c.what;
        EXPECT_EQ(t.p.drag, 0) << c.what;
        t.move(c.x + 30, c.y - 30);  // moving on after the reset turns nothing
        t.release(c.x + 30, c.y - 30);
        EXPECT_EQ(t.slider(c.slider), c.reset) << c.what;
    }
}

TEST(FaceControls, ADoubleClickNeedsTwoPressesWithinATimeAndADistance) {
    struct Case {
        const char* what;
        // pause_seconds comes on top of the two frames between the presses. 0.3 + 0.033 s still
        // counts and 0.34 + 0.033 s does not, so the limit lies between 0.333 and 0.373 s. The
        // distance must be less than 6, as 5.9 resets and 6 does not.
        double pause_seconds, dx;
        bool resets;
    };
    const Case cases[] = {
        {"quick and close", 0.0, 5.9, true},
        {"quick but 6 units away", 0.0, 6, false},
        {"close but slow", 0.34, 0, false},  // the frames add 2/60 s to the pause
        {"just in time", 0.3, 0, true},
    };
    for (const Case& c : cases) {
        Pedal t;
        t.slider(2) = 0;
        t.slider(1) = 5;
        t.click(254.5, 311);
        t.d.now += c.pause_seconds;
        t.click(254.5 + c.dx, 311);
        // PITCH resets to 0, so any case that is not a double click has to keep the 5 set above.
        EXPECT_EQ(t.slider(1) == 0, c.resets) << c.what;
    }
}

// A double click does not use up its second press: that press is also the first of a possible next
// pair.
TEST(FaceControls, AThirdQuickPressCountsAsADoubleClickAgain) {
    Pedal t;
    t.click(254.5, 311);
    t.click(254.5, 311);
    // The second click has already reset the pitch to 0, so a new value is needed for the third
    // press to have something visible to reset.
    t.slider(1) = 6;
    t.click(254.5, 311);
    EXPECT_EQ(t.slider(1), 0);
}

TEST(FaceControls, TheDoubleClickIsSharedWithTheOtherControlsPresses) {
    Pedal t;
    // A whole number other than 0: rounding by the STEP/FREE switch could not alter it, and a
    // false reset would show.
    t.slider(1) = 4;
    t.click(300, 397);   // STEP/FREE
    t.click(254.5, 311);  // 2/60 s later but 46 units away: a single press
    EXPECT_EQ(t.slider(1), 4);
}

struct WheelCase {
    const char* what;
    double x, y, notches;
    int modifiers;
    int slider;
    double before, step_mode;
    double after;
};

// A notch is 1 semitone in STEP, 0.1 in FREE, 5 on OCTAVE and 0.04 of the logarithmic range on a
// cut. Shift and Control scale it by 0.15, except in STEP: two fine notches in FREE give 2 * 0.1 *
// 0.15 = 0.03. STEP rounds before it steps, so 2.6 goes to 3 and one notch down gives 2. LOW CUT
// from 20 gives 20 * 25^0.04 = 22.7, rounded to 23 Hz.
TEST(FaceControls, TheWheelStepsTheKnobUnderThePointer) {
    const WheelCase cases[] = {
        {"PITCH STEP up", 254.5, 311, 1, 0, 1, 14, 1, 15},
        {"PITCH STEP at its end", 254.5, 311, 1, 0, 1, 15, 1, 15},
        {"PITCH STEP rounds first", 254.5, 311, -1, 0, 1, 2.6, 1, 2},
        {"PITCH STEP ignores Shift", 254.5, 311, 1, FrameDriver::mouse_shift, 1, 2, 1, 3},
        {"PITCH FREE", 254.5, 311, 1, 0, 1, 2, 0, 2.1},
        {"PITCH FREE with Shift", 254.5, 311, 2, FrameDriver::mouse_shift, 1, 2, 0, 2.03},
        {"OCTAVE", 254.5, 481, -1, 0, 4, 0, 1, -5},
        {"OCTAVE with Control", 254.5, 481, 1, FrameDriver::mouse_control, 4, 0, 1, 0.75},
        {"OCTAVE at its end", 254.5, 481, 3, 0, 4, 95, 1, 100},
        {"LOW CUT up from its stop", 156, 609, 1, 0, 7, 20, 1, std::floor(std::pow(25, 0.04) * 20 + 0.5)},
        {"LOW CUT below its stop", 156, 609, -1, 0, 7, 20, 1, 20},
        {"HIGH CUT down from its stop", 357.5, 609, -1, 0, 8, 20000, 1,
         std::floor(std::pow(20000.0 / 1500, 0.96) * 1500 + 0.5)},
    };
    for (const WheelCase& c : cases) {
        Pedal t;
        t.slider(2) = c.step_mode;
        t.slider(c.slider) = c.before;
        t.frame(0, 0);
        t.take_automated();
        t.wheel(c.x, c.y, c.notches, c.modifiers);
        EXPECT_NEAR(t.slider(c.slider), c.after, 1e-9) << c.what;
        // The mark is expected even where the value can't change, as with PITCH already at 15 or
        // LOW CUT at 20.
        EXPECT_EQ(t.take_automated(), bit(c.slider)) << c.what;
        EXPECT_EQ(t.p.mouse_wheel, 0) << c.what;
    }
}

TEST(FaceControls, AWheelStepOutsideTheKnobsOrUnderAMenuIsDropped) {
    Pedal t;
    t.frame(0, 0);
    t.take_automated();
    t.wheel(300, 397, 1);  // STEP/FREE takes no wheel
    EXPECT_EQ(t.take_automated(), 0u);
    // The notch is cleared although nothing used it, so it is not left over for a later frame with
    // the pointer on a knob.
    EXPECT_EQ(t.p.mouse_wheel, 0);

    // Both rounds share one pedal, so each closes what it opened before the next begins.
    for (double* open : {&t.p.pm_open, &t.p.show_about}) {
        *open = 1;
        t.wheel(254.5, 311, 1);
        EXPECT_EQ(t.slider(1), 0);
        EXPECT_EQ(t.p.mouse_wheel, 0);
        EXPECT_EQ(t.take_automated(), 0u);
        *open = 0;
    }
}

struct ReadoutCase {
    double value;
    int number;
    const char* text;
};

// The two cuts are off at opposite ends: LOW CUT at the bottom, where 20.4 still reads OFF and 21
// does not, HIGH CUT at the top, where 19999 reads OFF and 19998 does not. Hz are rounded to whole
// numbers and kHz to one decimal, so 5477 reads 5.5 kHz.
TEST(FaceControls, TheCutReadoutsShowTheFrequencyOrOff) {
    const ReadoutCase cases[] = {
        {20, 7, "OFF"},       {20.4, 7, "OFF"},     {21, 7, "21 Hz"},         {120.6, 7, "121 Hz"},
        {500, 7, "500 Hz"},   {1500, 8, "1.5 kHz"}, {19998, 8, "20.0 kHz"},   {19999, 8, "OFF"},
        {20000, 8, "OFF"},    {5477, 8, "5.5 kHz"},
    };
    for (const ReadoutCase& c : cases) {
        Pedal t;
        t.frame(0, 0);
        // The value goes straight into the drawing method and not through a slider. The two
        // numbers after it are the top and the bottom of that knob's range.
        if (c.number == 7)
            t.p.draw_cut_knob(156, 609, c.value, 500, 20, 7, 288);
        else
            t.p.draw_cut_knob(357.5, 609, c.value, 20000, 1500, 8, 370);
        EXPECT_EQ(t.text(cut_readout), c.text) << c.value;
    }
}

TEST(FaceControls, TheStatusLinesListTheVoicesAndTheMix) {
    struct Case {
        const char* what;
        double harmony, v1, v2, v3, mix, spread;
        std::vector<std::string> lines;
        // The block is centred, so the first line moves up 4.5 for each line listed: 198 - 4.5 * n
        // gives 193.5 for one line, 184.5 for three and 180 for four.
        double first_y;
    };
    // A voice is listed only with harmony on and an interval other than 0. The mix appears when it
    // rounds to less than 100, and "S" joins it on the same line, so three voices, a mix and the
    // spread still fit in four lines.
    const Case cases[] = {
        {"voices and spread", 1, 4, 7, 0, 100, 1, {"V1(+4)", "V2(+7)", "S"}, 184.5},
        {"harmony off, mix 80", 0, 4, 7, 0, 80, 1, {"80%"}, 193.5},
        {"a voice below", 1, -5, 0, 0, 100, 0, {"V1(-5)"}, 193.5},
        {"mix 99.6 is 100", 0, 0, 0, 0, 99.6, 0, {}, 0},
        {"three voices and a mix", 1, 3, -12, 12, 50, 1, {"V1(+3)", "V2(-12)", "V3(+12)", "50% S"}, 180},
        {"spread needs harmony", 0, 0, 0, 0, 100, 1, {}, 0},
    };
    for (const Case& c : cases) {
        Pedal t;
        t.slider(10) = c.harmony;
        t.slider(13) = c.v1;
        t.slider(14) = c.v2;
        t.slider(15) = c.v3;
        t.slider(9) = c.mix;
        t.slider(17) = c.spread;
        t.frame(0, 0);
        // Stops the test on a wrong count, since the loop below would then compare strings that do
        // not belong to this frame.
        ASSERT_EQ(t.p.fs_n, static_cast<double>(c.lines.size())) << c.what;
        const double strings[] = {status_0, status_1, status_2, status_4};
        for (std::size_t j = 0; j < c.lines.size(); ++j) EXPECT_EQ(t.text(strings[j]), c.lines[j]) << c.what;
        if (!c.lines.empty()) {
            EXPECT_EQ(t.p.fs_y, c.first_y) << c.what;
        }
    }
}

// The texts of the face's controls in their drawing order, between the plate's labels and the bars.
TEST(FaceControls, TheFacePrintsItsDialNumbersLabelsAndReadouts) {
    Pedal t;
    // Sets HIGH CUT off its stop so the two readouts differ. "OFF" before "6.0 kHz" then proves
    // that LOW CUT is drawn first.
    t.slider(8) = 6000;
    std::vector<std::string> texts;
    for (const auto& drawn : t.d.frame_texts()) texts.push_back(drawn.text);
    // The negative dial numbers use the minus sign U+2212, not the hyphen, so an ASCII "-15" would
    // not match.
    const std::vector<std::string> expected = {
        "\u221215", "\u221212", "\u22129", "\u22126", "\u22123", "0", "+3", "+6", "+9", "+12", "+15",
        "STEP", "FREE", "TUNE", "OCT", "PLAY", "MIX", "DRY", "SUB", "UP", "OFF", "6.0 kHz",
    };
    // Finds where the face's texts begin by the first dial number. What is drawn before it or
    // after the expected run is not compared.
    const auto first = std::find(texts.begin(), texts.end(), expected.front());
    ASSERT_NE(first, texts.end());
    // Must come before the range below is built, which would otherwise run past the end of the
    // vector if texts were missing.
    ASSERT_GE(texts.end() - first, static_cast<std::ptrdiff_t>(expected.size()));
    EXPECT_EQ(std::vector<std::string>(first, first + expected.size()), expected);
}

}  // namespace
