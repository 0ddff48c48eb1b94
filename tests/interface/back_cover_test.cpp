// The back cover played with the pointer: opening and closing it, its buttons, switches and trimmers,
// the display's key and scale, and the readout while a trimmer turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/interface/control_fixture.h"

namespace {

using tolvanek_test::bit;
using tolvanek_test::FrameDriver;
using tolvanek_test::Pedal;

constexpr double readout = 90018;     // #dmv
constexpr double key_letter = 90019;  // #dmk

// The pedal with its back cover open (the back sheets count as loaded).
struct OpenPedal : Pedal {
    // The back image flag has to be set before the click, or the cover stays shut. pause() keeps a
    // test's first press from pairing with this click as a double click, and take_automated()
    // drops earlier reports so that a test sees only its own.
    OpenPedal() {
        p.back_img = 1;
        click(370, 660);  // the OPEN strip
        pause();
        take_automated();
    }
};

TEST(BackCover, EveryCaseZoneOpensTheCoverAndClosesItAgain) {
    struct Zone {
        const char* what;
        double x, y;
    };
    // The points are clicked on the face and then again on the open cover, so a zone has to work
    // on both sides. Some sit right at an edge: the strip still answers at x = 346, and the output
    // jack at 465.9.
    const Zone zones[] = {
        {"OPEN strip", 370, 660},        {"strip's left top corner", 346, 650}, {"input jack", 60, 200},
        {"output jack", 465.9, 249.9},   {"screw top left", 120, 135},         {"screw top right", 395, 135},
        {"screw bottom left", 112, 657}, {"screw bottom right", 398, 657},
    };
    for (const Zone& z : zones) {
        Pedal t;
        t.p.back_img = 1;
        t.click(z.x, z.y);
        EXPECT_EQ(t.p.lsback, 1) << z.what;
        t.pause();
        t.click(z.x, z.y);
        EXPECT_EQ(t.p.lsback, 0) << z.what;
    }
}

TEST(BackCover, PressesBesideTheCaseZonesLeaveTheCoverShut) {
    // These points sit just outside the zones: 345.9 is left of the strip's edge at 346, and (129,
    // 135) and (120, 144) are exactly 9 away from the top left screw point (120, 135), which is
    // already a miss.
    const double points[][2] = {{380, 669}, {345.9, 660}, {118, 200}, {466, 200}, {129, 135}, {120, 144}};
    for (const auto& pt : points) {
        Pedal t;
        t.p.back_img = 1;
        t.click(pt[0], pt[1]);
        EXPECT_EQ(t.p.lsback, 0) << pt[0] << ", " << pt[1];
    }
}

TEST(BackCover, TheCaseScrewsOfTheOpenCoverCloseItToo) {
    // Inside the case screws (radius 10) but outside the plate screws (radius 9).
    const double points[][2] = {{119.35, 147.5}, {394.15, 146.5}, {112.35, 668.5}, {400, 668.5}};
    for (const auto& pt : points) {
        OpenPedal t;
        t.click(pt[0], pt[1]);
        EXPECT_EQ(t.p.lsback, 0) << pt[0] << ", " << pt[1];
        // The second click is kept apart from the first by pause(), so it is an ordinary press on
        // the face. It shows that these points belong to the open cover only.
        t.pause();
        t.click(pt[0], pt[1]);  // the face has no case screws
        EXPECT_EQ(t.p.lsback, 0) << pt[0] << ", " << pt[1];
    }
}

TEST(BackCover, WithoutTheBackSheetsTheCoverNeverOpens) {
    Pedal t;
    t.p.back_img = 0;
    t.click(370, 660);
    EXPECT_EQ(t.p.lsback, 0);
    // Harmony is switched on so that the missing back sheets are the only reason left for the
    // refusal. The function returns 1 when it opens the cover and 0 when it does not.
    t.slider(10) = 1;
    EXPECT_EQ(t.p.open_back_for_harmony(), 0);
    EXPECT_EQ(t.p.lsback, 0);
}

TEST(BackCover, OpeningForHarmonyNeedsHarmonyOn) {
    Pedal t;
    t.p.back_img = 1;
    t.slider(10) = 0;
    EXPECT_EQ(t.p.open_back_for_harmony(), 0);
    EXPECT_EQ(t.p.lsback, 0);
    t.slider(10) = 1;
    EXPECT_EQ(t.p.open_back_for_harmony(), 1);
    EXPECT_EQ(t.p.lsback, 1);
}

TEST(BackCover, ThePressThatClosesTheCoverDoesNotReopenItInTheSameFrame) {
    OpenPedal t;
    t.click(126, 147);  // the board beside the case screw: nothing
    // There is no pause() after the click and the points are about 6.4 apart, so this press counts
    // as a double click. It is also only 7.3 from the face's screw point (120, 135): if the face
    // read the same press after the cover closed, the cover would open again.
    t.press(122, 142);  // the case screw, as the second press of a double click: it closes all the same
    EXPECT_EQ(t.p.lsback, 0);
    EXPECT_EQ(t.p.dbl, 1);
    t.release(122, 142);
    EXPECT_EQ(t.p.lsback, 0);
}

TEST(BackCover, APressOnTheOpenCoverNeverReachesTheFace) {
    OpenPedal t;
    t.click(300, 397);    // STEP/FREE on the face
    t.click(255.5, 618);  // the footswitch
    // 1 is the untouched starting value of both sliders, so either press getting through to the
    // face would show here.
    EXPECT_EQ(t.slider(2), 1);
    EXPECT_EQ(t.slider(6), 1);
    t.wheel(254.5, 311, 1);  // the MIX trimmer lies over the PITCH knob: the knob stays
    EXPECT_EQ(t.slider(1), 0);
}

// One press and its effect: the slider is set to before, the point is pressed, and the slider must
// then read after. The single press and double click tests share it.
struct PressCase {
    const char* what;
    double x, y;
    int slider;
    double before, after;
};

TEST(BackCover, APressOnTheBoardSetsItsControl) {
    // Keys run 0 to 11 and scales 0 to 7, and both wrap at their ends. Scale numbers run across
    // two columns and then down: MAJOR 0, MINOR 1, the next row's left entry 2, BLUES 7. A
    // fractional key counts as a whole one before it steps: 4.6 is taken as 5 and goes up to 6.
    const PressCase cases[] = {
        {"scale list BLUES", 300, 240, 12, 0, 7},
        {"scale list MAJOR", 220, 190, 12, 5, 0},
        {"scale list MINOR", 270, 190, 12, 0, 1},
        {"scale list left edge", 212, 201, 12, 0, 2},
        {"scale list column edge", 266, 233, 12, 0, 7},
        {"key up from B", 184, 193, 11, 11, 0},
        {"key up from a fraction", 180, 186, 11, 4.6, 6},
        {"key down from C", 184, 240, 11, 0, 11},
        {"KEY button from B", 348.85, 206.63, 11, 11, 0},
        {"SCALE button from BLUES", 349.12, 247.93, 12, 7, 0},
        {"HARMONY on", 240, 400, 10, 0, 1},
        {"HARMONY off", 284, 421, 10, 1, 0},
        {"SPREAD on", 320, 585, 17, 0, 1},
    };
    for (const PressCase& c : cases) {
        OpenPedal t;
        t.slider(c.slider) = c.before;
        t.click(c.x, c.y);
        EXPECT_EQ(t.slider(c.slider), c.after) << c.what;
        // The whole mask is compared, so the press has to report its own slider and no other.
        EXPECT_EQ(t.take_automated(), bit(c.slider)) << c.what;
        EXPECT_EQ(t.p.lsback, 1) << c.what;
    }
}

TEST(BackCover, APushButtonLooksHeldWhileTheButtonIsDown) {
    OpenPedal t;
    t.press(348.85, 206.63);
    EXPECT_EQ(t.p.bk_btn, 1);
    // The pointer leaves the button while it is held. The look follows the mouse button, not the
    // position, so bk_btn stays 1 for KEY (2 is SCALE) until the release.
    t.move(200, 300);
    EXPECT_EQ(t.p.bk_btn, 1);
    t.release(200, 300);
    EXPECT_EQ(t.p.bk_btn, 0);
    t.pause();
    t.press(349.12, 247.93);
    EXPECT_EQ(t.p.bk_btn, 2);
    t.release(349.12, 247.93);
    EXPECT_EQ(t.p.bk_btn, 0);
}

TEST(BackCover, ADoubleClickResetsATrimmerToItsDefault) {
    const PressCase cases[] = {
        {"MIX", 254.62, 328.385, 9, 30, 100},   {"V1", 165.775, 478.78, 13, -3, 4},
        {"V2", 226.915, 478.68, 14, 0, 7},      {"V3", 286.69, 478.9, 15, 5, 0},
        {"DRY/WET", 346.55, 479.585, 18, 80, 50},
    };
    for (const PressCase& c : cases) {
        OpenPedal t;
        t.slider(c.slider) = c.before;
        t.click(c.x, c.y);
        // The first click already reports the trimmer. Dropping that report here leaves only what
        // the second press, the reset, sends.
        t.take_automated();
        t.press(c.x, c.y);
        EXPECT_EQ(t.slider(c.slider), c.after) << c.what;
        EXPECT_EQ(t.take_automated(), bit(c.slider)) << c.what;
        // The resetting press must not start a drag, or moving the pointer before the release
        // would carry the trimmer off its default again.
        EXPECT_EQ(t.p.drag, 0) << c.what;
        t.release(c.x, c.y);
    }
}

// A drag from (x, y) by (dx, dy) with the given modifier keys held, and the slider's value before
// and after it.
struct DragCase {
    const char* what;
    double x, y, dx, dy;
    int modifiers;
    int slider;
    double before, after;
};

TEST(BackCover, ADragTurnsATrimmer) {
    // Right and up raise the value, left and down lower it. Voices turn one semitone per 10 units
    // and end on whole semitones within -12 to 12: V2 goes 7 + 6 = 13, clamped to 12, and V1 goes
    // 4 - 3.6 = 0.4, which becomes 0. MIX and DRY/WET turn 0.6 per unit, so 50 down takes 100 to
    // 70. Shift or Control slows this to 0.15 of the rate: 10 units move MIX by 0.9.
    const DragCase cases[] = {
        {"V2 60 up to its end", 226.915, 478.68, 0, -60, 0, 14, 7, 12},
        {"V1 down 36", 165.775, 478.78, 0, 36, 0, 13, 4, 0},
        {"V1 with Shift, 66.7 units", 165.775, 478.78, 66.7, 0, FrameDriver::mouse_shift, 13, 0, 1},
        {"V3 far down", 286.69, 478.9, -200, 200, 0, 15, 0, -12},
        {"MIX down 50", 254.62, 328.385, 0, 50, 0, 9, 100, 70},
        {"MIX with Control", 254.62, 328.385, -10, 0, FrameDriver::mouse_control, 9, 100, 99.1},
        {"DRY/WET right 20", 346.55, 479.585, 20, 0, 0, 18, 50, 62},
        {"DRY/WET past 100", 346.55, 479.585, 200, 0, 0, 18, 50, 100},
    };
    for (const DragCase& c : cases) {
        OpenPedal t;
        t.slider(c.slider) = c.before;
        t.drag(c.x, c.y, c.x + c.dx, c.y + c.dy, 4, c.modifiers);
        EXPECT_NEAR(t.slider(c.slider), c.after, 1e-9) << c.what;
        EXPECT_EQ(t.p.drag, 0) << c.what;
    }
}

TEST(BackCover, AVoiceClampedAtItsEndMovesBackAtOnce) {
    OpenPedal t;
    t.slider(14) = 7;
    t.press(226.915, 478.68);
    t.move(226.915, 378.68);  // 100 up: clamped at 12
    EXPECT_EQ(t.slider(14), 12);
    // Movement past the end is not stored up. Measured from the press, the pointer is still 90 up,
    // which would give 7 + 9 = 16 and hold the voice at 12.
    t.move(226.915, 388.68);  // 10 down: one semitone
    EXPECT_EQ(t.slider(14), 11);
    t.release(226.915, 388.68);
}

TEST(BackCover, ADragTellsTheHostOnEveryFrameAndOnTheRelease) {
    OpenPedal t;
    t.press(346.55, 479.585);
    EXPECT_EQ(t.p.drag, 24);
    // The press reports the slider before the pointer has moved at all.
    EXPECT_EQ(t.take_automated(), bit(18));
    for (int k = 1; k <= 4; ++k) {
        t.move(346.55 + 5 * k, 479.585);
        EXPECT_EQ(t.take_automated(), bit(18)) << k;
    }
    // The release comes at the last move's position, so the value does not change, yet it is
    // reported once more. The idle frame after it reports nothing.
    t.release(366.55, 479.585);
    EXPECT_EQ(t.take_automated(), bit(18));
    EXPECT_EQ(t.p.drag, 0);
    t.frame(366.55, 479.585);
    EXPECT_EQ(t.take_automated(), 0u);

    t.pause();
    t.press(165.775, 478.78);  // V1
    EXPECT_EQ(t.p.drag, 21);
    EXPECT_EQ(t.take_automated(), bit(13));
    t.release(165.775, 478.78);
    EXPECT_EQ(t.take_automated(), bit(13));
}

// A wheel turn of the given notches at (x, y), which may be fractional or negative, with the
// modifier keys and the slider's value before and after.
struct WheelCase {
    const char* what;
    double x, y, notches;
    int modifiers;
    int slider;
    double before, after;
};

TEST(BackCover, TheWheelStepsTheControlUnderThePointer) {
    // Key and scale use only the direction: 3 notches move the key by one, and -0.5 still moves
    // the scale a full step, from 0 round to 7. The trimmers scale with the notches: 5 each for
    // MIX and DRY/WET, 0.75 with Shift, and one semitone for a voice, clamped at its end (-11 - 2
    // gives -12).
    const WheelCase cases[] = {
        {"key up from B", 180, 220, 1, 0, 11, 11, 0},
        {"key down from C", 180, 220, -1, 0, 11, 0, 11},
        {"key moves one step whatever the turn", 180, 220, 3, 0, 11, 2, 3},
        {"scale up from BLUES", 250, 250, 1, 0, 12, 7, 0},
        {"scale down", 250, 250, -0.5, 0, 12, 0, 7},
        {"MIX", 254.62, 328.385, -1, 0, 9, 100, 95},
        {"MIX with Shift", 254.62, 328.385, -1, FrameDriver::mouse_shift, 9, 100, 99.25},
        {"V1 up", 165.775, 478.78, 1, 0, 13, 4, 5},
        {"V3 at its end", 286.69, 478.9, -2, 0, 15, -11, -12},
        {"DRY/WET", 346.55, 479.585, 2, 0, 18, 50, 60},
    };
    for (const WheelCase& c : cases) {
        OpenPedal t;
        t.slider(c.slider) = c.before;
        t.wheel(c.x, c.y, c.notches, c.modifiers);
        EXPECT_NEAR(t.slider(c.slider), c.after, 1e-9) << c.what;
        EXPECT_EQ(t.take_automated(), bit(c.slider)) << c.what;
        // The turn has to be used up, so that a later frame does not apply it again.
        EXPECT_EQ(t.p.mouse_wheel, 0) << c.what;
    }
}

TEST(BackCover, TheWheelUnderAMenuOrBesideTheControlsChangesNothing) {
    OpenPedal t;
    t.wheel(450, 400, 1);
    EXPECT_EQ(t.take_automated(), 0u);
    // The menu flag is set directly, and the wheel then turns over a point where the key would
    // otherwise step.
    t.p.pm_open = 1;
    const double key = t.slider(11);
    t.wheel(180, 220, 1);
    EXPECT_EQ(t.slider(11), key);
    EXPECT_EQ(t.take_automated(), 0u);
}

TEST(BackCover, TheDisplayShowsTheKeyOrTheTurningTrimmer) {
    struct Case {
        const char* what;
        double x, y;  // a trimmer to hold, or a point beside the controls for the key view
        int slider;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {"V1 -3", 165.775, 478.78, 13, -3, "V1 -3"},
        {"V1 off", 165.775, 478.78, 13, 0, "V1 OFF"},
        {"V3 up", 286.69, 478.9, 15, 5, "V3 +5"},
        {"MIX", 254.62, 328.385, 9, 62.4, "MIX 62"},
        {"DRY/WET", 346.55, 479.585, 18, 50, "WET 50%"},
    };
    for (const Case& c : cases) {
        OpenPedal t;
        t.slider(c.slider) = c.value;
        // Holding a trimmer without moving it starts the drag but leaves the value alone, so the
        // readout shows exactly the number set above; 62.4 reads as 62.
        t.press(c.x, c.y);
        t.move(c.x, c.y);  // drawn in the frame after the press started the drag
        EXPECT_EQ(t.text(readout), c.text) << c.what;
        t.release(c.x, c.y);
    }

    // Only the natural letter goes into this string: 1 still gives C and 3 gives D. A fractional
    // key is rounded first, so 10.6 becomes 11 and reads B.
    const std::pair<double, const char*> keys[] = {{0, "C"}, {1, "C"}, {3, "D"}, {4, "E"}, {6, "F"},
                                                   {8, "G"}, {10, "A"}, {11, "B"}, {10.6, "B"}};
    for (auto [key, letter] : keys) {
        OpenPedal t;
        t.slider(11) = key;
        t.frame(450, 400);
        EXPECT_EQ(t.text(key_letter), letter) << key;
    }
}

// The display is drawn before the pointer of the frame is read, so it follows the pointer one frame late.
TEST(BackCover, TheDisplayTracksThePointerOverItsArrowsAndScales) {
    OpenPedal t;
    // The first frame hands over the pointer and the second one draws with it, so the fields
    // checked below belong to this point.
    const auto hover = [&t](double x, double y) {
        t.frame(x, y);
        t.frame(x, y);
    };
    hover(184, 193);
    EXPECT_EQ(t.p.bk_hu, 1);
    EXPECT_EQ(t.p.bk_hd, 0);
    EXPECT_EQ(t.p.bk_hm, -1);
    hover(184, 247.9);
    EXPECT_EQ(t.p.bk_hu, 0);
    EXPECT_EQ(t.p.bk_hd, 1);
    hover(300, 240);
    // bk_hm holds the number of the scale under the pointer, counted as in the press cases above
    // (7 is BLUES), and -1 when there is none.
    EXPECT_EQ(t.p.bk_hm, 7);
    hover(220, 205);
    EXPECT_EQ(t.p.bk_hm, 2);
}

TEST(BackCover, TheBoardPrintsItsLabelsCaptionAndClose) {
    OpenPedal t;
    std::vector<std::string> texts;
    for (const auto& drawn : t.d.frame_texts()) texts.push_back(drawn.text);
    const std::vector<std::string> expected = {
        "KEY", "SCALE", "MIX", "OFF", "ON", "HARMONY", "V1", "V2", "V3", "DRY/WET", "LOCK", "SPREAD",
        "TOLVANEK  REV B", "CLOSE",
    };
    const auto first = std::find(texts.begin(), texts.end(), "KEY");
    ASSERT_NE(first, texts.end());
    // This guards the range built below: with fewer texts left after KEY, first + expected.size()
    // would run past the end of the vector.
    ASSERT_GE(texts.end() - first, static_cast<std::ptrdiff_t>(expected.size()));
    // Texts are compared in the order they were drawn, as one unbroken run. Other texts may come
    // before or after it.
    EXPECT_EQ(std::vector<std::string>(first, first + expected.size()), expected);
}

}  // namespace
