// The pointer's way through a frame: the name editor's guard, the prologue, the press dispatch with its
// modal order, the hover hints and the two hit tests, played through the frame driver.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/interface/control_fixture.h"

namespace {

using tolvanek_test::bit;
using tolvanek_test::FrameDriver;
using tolvanek_test::Pedal;

// The bars are measured in steps of 4/3 layout units, the value the program keeps in its own `u`.
constexpr double u = 4.0 / 3.0;
// 7 steps down to the pills' top edge plus half their height of 20 steps: 17 * 4/3 = 22.67.
constexpr double pill_mid = 7 * u + 10 * u;  // the top bar's pills, vertically centred

struct Point {
    double x, y;
};
constexpr Point pitch_knob{254.5, 311};
// The middle of the pill that starts at ab_x = 110 and is 30.67 wide: 110 + 15.33 = 125.33.
constexpr Point a_pill{125.33, pill_mid};
constexpr Point help_button{24, 740};

// ---- prologue ----

TEST(PointerPrologue, MapsThePointerToLayoutUnitsAndReadsButtonsAndModifiers) {
    struct Case {
        int w, h;
        double mouse_x, mouse_y;
        // The mouse_cap bits: 1 left button, 2 right button, 4 Control, 8 Shift, 64 middle button.
        int cap;
        double lx, ly, down, fine;
    };
    // The layout is scaled by the smaller of w / 512 and h / 768 and centred in the space left
    // over. At 600 x 768 the scale is 1 and (600 - 512) / 2 = 44 is left on each side, so mouse_x
    // 144 maps to 100. Control and Shift together (12) still give 0.15; the factor is not applied
    // twice.
    const Case cases[] = {
        {512, 768, 100, 200, 0, 100, 200, 0, 1},
        {1024, 1536, 100, 50, 1, 50, 25, 1, 1},       // sc 2
        {600, 768, 144, 10, 1 | 4, 100, 10, 1, 0.15},  // ox 44; Control
        {512, 1000, 10, 216, 8, 10, 100, 0, 0.15},     // oy 116; Shift
        {512, 768, 10, 10, 2 | 64, 10, 10, 0, 1},      // right and middle buttons are not `down`
        {512, 768, 1e-310, 5, 12, 0, 5, 0, 0.15},      // a subnormal result is 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.mouse_x << "," << c.mouse_y);
        FrameDriver d(c.w, c.h);
        d.frame();  // the context's first frame resets the pointer
        d.frame(c.mouse_x, c.mouse_y, c.cap);
        EXPECT_DOUBLE_EQ(d.p.lx, c.lx);
        EXPECT_DOUBLE_EQ(d.p.ly, c.ly);
        // The comparison above takes -0 and +0 as equal, so the sign of a flushed result needs its
        // own check.
        EXPECT_FALSE(std::signbit(d.p.lx));
        EXPECT_EQ(d.p.down, c.down);
        EXPECT_EQ(d.p.fine, c.fine);
    }
}

// `press` lasts one frame: it is 1 only when the button is down now and was up the frame before.
// Holding the button gives 0, and a release makes the next press possible.
TEST(PointerPrologue, PressIsTheFrameTheLeftButtonGoesDown) {
    Pedal t;
    t.press(60, 400);
    EXPECT_EQ(t.p.press, 1);
    t.move(61, 400);
    EXPECT_EQ(t.p.press, 0);
    t.release(61, 400);
    EXPECT_EQ(t.p.press, 0);
    t.press(60, 400);
    EXPECT_EQ(t.p.press, 1);
}

TEST(PointerPrologue, SetsTheBarMetricsEveryFrame) {
    struct Metric {
        const char* name;
        // A pointer to the member, so one table can both spoil the variables before the frame and
        // check them after it.
        double TOLVANEK_Program::*variable;
        double value;
    };
    // The boxes are centred in the 512 x 768 layout, which ties their numbers together: cf_x =
    // (512 - 400) / 2 = 56 and ay = (768 - 416) / 2 = 176. Changing a width or height means moving
    // its box as well.
    const Metric metrics[] = {
        {"u", &TOLVANEK_Program::u, 1.33333},        {"hb_h", &TOLVANEK_Program::hb_h, 45.3333},
        {"pill_y", &TOLVANEK_Program::pill_y, 9.33333}, {"pill_h", &TOLVANEK_Program::pill_h, 26.6667},
        {"nm_x", &TOLVANEK_Program::nm_x, 12},       {"nm_w", &TOLVANEK_Program::nm_w, 92},
        {"ab_x", &TOLVANEK_Program::ab_x, 110},      {"ab_w", &TOLVANEK_Program::ab_w, 30.6667},
        {"cp_x", &TOLVANEK_Program::cp_x, 177.333},  {"cp_w", &TOLVANEK_Program::cp_w, 85.3333},
        {"pf_x", &TOLVANEK_Program::pf_x, 268.667},  {"pf_w", &TOLVANEK_Program::pf_w, 164},
        {"sv_x", &TOLVANEK_Program::sv_x, 438.667},  {"sv_w", &TOLVANEK_Program::sv_w, 61.3333},
        {"foot_y", &TOLVANEK_Program::foot_y, 712},  {"hb_cx", &TOLVANEK_Program::hb_cx, 24},
        {"hb_cy", &TOLVANEK_Program::hb_cy, 740},    {"pm_x", &TOLVANEK_Program::pm_x, 148},
        {"pm_y", &TOLVANEK_Program::pm_y, 47.3333},  {"pm_lw", &TOLVANEK_Program::pm_lw, 128},
        {"pm_rh", &TOLVANEK_Program::pm_rh, 29.3333}, {"pm_rw", &TOLVANEK_Program::pm_rw, 224},
        {"pm_bot", &TOLVANEK_Program::pm_bot, 760},  {"sm_x", &TOLVANEK_Program::sm_x, 217.333},
        {"sm_w", &TOLVANEK_Program::sm_w, 282.667},  {"cf_x", &TOLVANEK_Program::cf_x, 56},
        {"cf_y", &TOLVANEK_Program::cf_y, 322.667},  {"cf_w", &TOLVANEK_Program::cf_w, 400},
        {"cf_h", &TOLVANEK_Program::cf_h, 122.667},  {"cf_cx", &TOLVANEK_Program::cf_cx, 232},
        {"cf_dx", &TOLVANEK_Program::cf_dx, 341.333}, {"cf_by", &TOLVANEK_Program::cf_by, 400},
        {"cf_bw", &TOLVANEK_Program::cf_bw, 98.6667}, {"cf_bh", &TOLVANEK_Program::cf_bh, 29.3333},
        {"ax", &TOLVANEK_Program::ax, 16},           {"ay", &TOLVANEK_Program::ay, 176},
        {"aw", &TOLVANEK_Program::aw, 480},          {"ah", &TOLVANEK_Program::ah, 416},
        {"alang_x", &TOLVANEK_Program::alang_x, 144}, {"alang_y", &TOLVANEK_Program::alang_y, 450.667},
        {"alang_w", &TOLVANEK_Program::alang_w, 98.6667}, {"alang_h", &TOLVANEK_Program::alang_h, 26.6667},
        {"asize_y", &TOLVANEK_Program::asize_y, 488}, {"asw", &TOLVANEK_Program::asw, 61.3333},
    };
    Pedal t;
    // The pedal's first frame has already filled these in. Spoiling them with -1, which no metric
    // expects, proves that the next frame sets them again.
    for (const Metric& m : metrics) t.p.*m.variable = -1;
    t.frame(-1, -1);
    // The table holds about six digits of values such as 4/3, hence the tolerance of 0.001.
    for (const Metric& m : metrics) EXPECT_NEAR(t.p.*m.variable, m.value, 0.001) << m.name;
}

TEST(PointerPrologue, ResetsTheHotZonesAndListsUserPresetsForTheMenuAndTheDeleteDialog) {
    Pedal t;
    // Any value other than the idle one would do here. Most of these go back to -1, while
    // asite_hot and pm_hit_bin go back to 0.
    t.p.alang_hot = t.p.asize_hot = t.p.pm_hit_l = t.p.pm_hit_r = t.p.pm_hit = 3;
    t.p.asite_hot = t.p.pm_hit_bin = 1;
    t.frame(-1, -1);
    EXPECT_EQ(t.p.alang_hot, -1);
    EXPECT_EQ(t.p.asize_hot, -1);
    EXPECT_EQ(t.p.asite_hot, 0);
    EXPECT_EQ(t.p.pm_hit_l, -1);
    EXPECT_EQ(t.p.pm_hit_r, -1);
    EXPECT_EQ(t.p.pm_hit, -1);
    EXPECT_EQ(t.p.pm_hit_bin, 0);

    for (auto [open, listed] : {std::pair{0.0, false}, {1.0, true}, {3.0, true}}) {
        t.p.pm_open = open;
        // 55 serves as a marker: it survives the frame if no listing is made, which is what is
        // expected with pm_open at 0.
        t.p.pm_un = 55;  // no user preset is stored, so a listing gives 0
        t.frame(-1, -1);
        EXPECT_EQ(t.p.pm_un, listed ? 0 : 55) << "pm_open " << open;
    }
}

// ---- hit tests ----

TEST(HitTests, RectanglesHoldTheirLeftAndTopEdgesAndCirclesLeaveOutTheirRim) {
    struct Case {
        double lx, ly, in_rect, in_circle;
    };
    // rectangle x 10, y 20, w 30, h 40; circle radius 5 around (10, 20)
    const Case cases[] = {
        {10, 20, 1, 1},      {40, 20, 0, 0},      {10, 60, 0, 0},  {39.999, 59.999, 1, 0}, {9.999, 20, 0, 1},
        {15, 20, 1, 0},      {13, 24, 1, 0},      {14.99, 20, 1, 1}, {10, 15.01, 0, 1},  {-10000, -10000, 0, 0},
    };
    Pedal t;
    // The pointer is written straight into lx and ly with no frame in between, because the
    // prologue would replace it with the mapped mouse position.
    for (const Case& c : cases) {
        t.p.lx = c.lx;
        t.p.ly = c.ly;
        // The right and bottom edges are left out: 10 + 30 = 40 is already outside, so two
        // rectangles side by side never both claim a point.
        EXPECT_EQ(t.p.hit_rect(10, 20, 30, 40), c.in_rect) << c.lx << "," << c.ly;
        // The radius comes first, then the centre. (13, 24) is 3 right and 4 down, exactly 5 away,
        // and so counts as outside.
        EXPECT_EQ(t.p.hit_circle(5, 10, 20), c.in_circle) << c.lx << "," << c.ly;
    }
}

// ---- name-editor guard ----

TEST(NameEditorGuard, HidesThePointerFromThePedalWhileTheEditorIsOpenOrItsButtonStillHeld) {
    for (const char* state : {"editing", "release wait"}) {
        SCOPED_TRACE(state);
        Pedal t;
        const double pitch = t.slider(1);
        // Wrapped in std::string to compare the text; two plain character pointers would be
        // compared by address.
        if (std::string(state) == "editing") {
            t.p.name_edit_slot = 0;
        } else {
            t.p.name_release_wait = 1;
        }
        // A press on a working pill together with a wheel notch, so either one getting through
        // would have something to act on.
        t.frame(a_pill.x, a_pill.y, FrameDriver::mouse_left, 120);
        EXPECT_EQ(t.p.name_modal, 1);
        // The real pointer is kept in the name_mouse variables, while the pedal is given -10000, a
        // place that lies in none of its zones.
        EXPECT_EQ(t.p.name_mouse_x, a_pill.x);
        EXPECT_EQ(t.p.name_mouse_y, a_pill.y);
        EXPECT_EQ(t.p.name_mouse_cap, FrameDriver::mouse_left);
        EXPECT_EQ(t.p.lx, -10000);
        EXPECT_EQ(t.p.down, 0);
        EXPECT_EQ(t.p.press, 0);
        EXPECT_EQ(t.p.ab_active, 0);
        t.p.name_edit_slot = -1;
        // From here both rounds test the wait for the release. The button is still down from the
        // frame above and stays down through the drag, so the wait lasts until the final frame and
        // the knob sees no press.
        t.p.name_release_wait = 1;
        t.drag(pitch_knob.x, pitch_knob.y, pitch_knob.x + 100, pitch_knob.y - 100);
        EXPECT_EQ(t.slider(1), pitch);
    }
    // The opposite case on a fresh pedal: with no editor and no wait, the pointer must arrive
    // unhidden.
    Pedal t;
    t.frame(a_pill.x, a_pill.y);
    EXPECT_EQ(t.p.name_modal, 0);
    EXPECT_NEAR(t.p.lx, a_pill.x, 1e-9);
}

// ---- press dispatch ----

// Whatever is open takes every press, so the face and the bars under it never see one.
TEST(PressDispatch, AnOpenDialogOrMenuKeepsEveryPressFromThePedalAndTheBars) {
    struct Opener {
        const char* name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*open)(TOLVANEK_Program&);
    };
    const Opener openers[] = {
        {"About box", [](TOLVANEK_Program& p) { p.show_about = 1; }},
        {"preset menu", [](TOLVANEK_Program& p) { p.pm_open = 1; }},
        {"save menu", [](TOLVANEK_Program& p) { p.pm_open = 2; }},
        {"delete confirmation", [](TOLVANEK_Program& p) { p.pm_open = 3; }},
    };
    for (const Opener& o : openers) {
        SCOPED_TRACE(o.name);
        Pedal t;
        o.open(t.p);
        const double pitch = t.slider(1);
        t.take_automated();
        t.press(pitch_knob.x, pitch_knob.y);
        EXPECT_EQ(t.p.ui_took, 1);
        EXPECT_EQ(t.p.drag, 0);
        // Had the press leaked through, this way of 100 right and 100 up would turn PITCH by 14
        // semitones.
        for (int k = 1; k <= 5; ++k) t.move(pitch_knob.x + 20 * k, pitch_knob.y - 20 * k);
        t.release(pitch_knob.x + 100, pitch_knob.y - 100);
        EXPECT_EQ(t.slider(1), pitch);
        // Only PITCH's bit is checked; marks on other sliders are not ruled out here.
        EXPECT_EQ(t.take_automated() & bit(1), 0u);

        // The wheel gets its own pedal, since the press above may have closed what was open.
        Pedal w;
        o.open(w.p);
        w.wheel(pitch_knob.x, pitch_knob.y, 3);
        EXPECT_EQ(w.slider(1), pitch);

        for (Point bar_button : {a_pill, help_button}) {  // a press that closes the dialog does no more
            Pedal b;
            o.open(b.p);
            b.click(bar_button.x, bar_button.y);
            // 0 for ab_active and 1 for help_on are the starting values, so the press has reached
            // neither button under the open box.
            EXPECT_EQ(b.p.ab_active, 0);
            EXPECT_EQ(b.p.help_on, 1);
        }
    }
}

TEST(PressDispatch, WithNothingOpenThePressGoesToTheBarsFirstThenToThePedal) {
    struct Case {
        const char* what;
        Point at;
        double back_open;
        double ui_took, show_about, help_on;
    };
    // The edges carry the rules. The help button reaches 17 units from its centre: 16.9 switches
    // help off, while at 17 the press falls to the bottom bar, which takes it without doing
    // anything more. The bar begins at 712 inclusive, so 711.9 belongs to the face and leaves
    // ui_took at 0.
    const Case cases[] = {
        {"product name", {40, 20}, 0, 1, 1, 1},
        {"top bar between the pills", {106, 20}, 0, 1, 0, 1},
        {"plate lettering", {141, 141}, 0, 1, 1, 1},
        {"plate lettering, back open", {371.9, 167.9}, 1, 1, 1, 1},
        {"help button", {24, 740}, 0, 1, 0, 0},
        {"help button's wide edge", {24 + 16.9, 740}, 0, 1, 0, 0},
        {"beyond the help button", {24 + 17, 740}, 0, 1, 0, 1},
        {"bottom bar", {300, 740}, 0, 1, 0, 1},
        {"bottom bar's top edge", {300, 712}, 0, 1, 0, 1},
        {"the face", {60, 400}, 0, 0, 0, 1},
        {"just above the bottom bar", {60, 711.9}, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pedal t;
        t.p.back_img = 1;
        // Chooses the side: with 0 the front is in play even though back_img is set for all cases.
        t.p.lsback = c.back_open;
        t.press(c.at.x, c.at.y);
        EXPECT_EQ(t.p.ui_took, c.ui_took);
        EXPECT_EQ(t.p.show_about, c.show_about);
        EXPECT_EQ(t.p.help_on, c.help_on);
        EXPECT_EQ(t.p.drag, 0);
    }
}

// The counterpart to the open-dialog test with the same gesture. It shows that the gesture does
// turn the knob by 200 * 0.07 = 14 when nothing is in the way.
TEST(PressDispatch, AKnobPressWithNothingOpenReachesTheFace) {
    Pedal t;
    t.take_automated();
    t.drag(pitch_knob.x, pitch_knob.y, pitch_knob.x + 100, pitch_knob.y - 100);
    EXPECT_EQ(t.slider(1), 14);
    EXPECT_NE(t.take_automated() & bit(1), 0u);
}

// ---- hover hints ----

TEST(HoverHint, TheFaceZonesByPosition) {
    struct Case {
        Point at;
        double hint;
    };
    // Points just inside and outside an edge fix the zones: PITCH reaches 66 units, with 65.9 in
    // and 66 out, and STEP/FREE begins at x = 187 inclusive. The hints of the top bar's pills
    // cover more than the pill itself: (110, 1) gives 130 although the pills start at y = 9.33. 9
    // is the answer where no zone matches.
    const Case cases[] = {
        {{200, 200}, 8},       {{129, 176}, 8},       {{254.5, 311}, 0},     {{254.5 + 65.9, 311}, 0},
        {{254.5 + 66, 311}, 9}, {{256, 397}, 1},      {{186, 397}, 9},       {{187, 397}, 1},
        {{159.5, 483.5}, 2},   {{254.5, 481}, 3},     {{354.5, 483.5}, 4},   {{390.4, 500}, 4},
        {{156, 609}, 5},       {{131, 557}, 5},       {{357.5, 609}, 6},     {{383, 575}, 6},
        {{255.5, 618}, 7},     {{120, 135}, 10},      {{60, 400}, 9},        {{450, 400}, 9},
        {{24, 740}, 135},      {{24 + 16.9, 740}, 135}, {{300, 740}, 9},     {{40, 20}, 9},
        {{106, 20}, 9},        {{110, 1}, 130},       {{171.3, 44}, 130},    {{220, 20}, 131},
        {{350, 20}, 132},      {{269, 20}, 132},      {{469, 20}, 133},      {{505, 20}, 9},
    };
    Pedal t;
    for (const Case& c : cases) {
        // Since hint_id can outlive a frame, it is spoiled first; otherwise a frame that sets
        // nothing could pass with the previous point's hint.
        t.p.hint_id = -1;
        t.frame(c.at.x, c.at.y);
        EXPECT_EQ(t.p.hint_id, c.hint) << c.at.x << "," << c.at.y;
    }
}

TEST(HoverHint, TheBackCoverZonesByPosition) {
    struct Case {
        Point at;
        double hint;
    };
    // The bars keep the ids they have with the front showing, 132 and 135, while 19 takes the
    // place of 9 where no zone matches, also on the empty part of the bottom bar.
    const Case cases[] = {
        {{120, 135}, 11},           {{254.62, 328.385}, 12}, {{250, 400}, 13},        {{348.85, 206.63}, 14},
        {{180, 200}, 14},           {{349.12, 247.93}, 15},  {{250, 200}, 15},        {{165.775, 478.78}, 16},
        {{226.915, 478.68}, 16},    {{286.69, 478.9}, 16},   {{346.55, 479.585}, 17}, {{320, 585}, 18},
        {{180.44, 576.07}, 13},     {{60, 400}, 19},         {{350, 20}, 132},        {{24, 740}, 135},
        {{300, 740}, 19},
    };
    Pedal t;
    t.p.back_img = 1;
    t.p.lsback = 1;
    for (const Case& c : cases) {
        t.p.hint_id = -1;
        t.frame(c.at.x, c.at.y);
        EXPECT_EQ(t.p.hint_id, c.hint) << c.at.x << "," << c.at.y;
    }
}

TEST(HoverHint, ARunningDragKeepsItsKnobsLine) {
    // Pairs of `drag` value and expected hint. The relation is not one to one: 21, 22 and 23 share
    // hint 16.
    const std::pair<double, double> by_drag[] = {{1, 0},   {2, 3},   {7, 5},   {8, 6},  {20, 12},
                                                 {21, 16}, {22, 16}, {23, 16}, {24, 17}};
    for (auto [drag, hint] : by_drag) {
        Pedal t;
        t.p.drag = drag;
        t.p.pm_open = 1;  // the drag's rule comes before an open menu's
        // The button has to be down in this frame, as a drag ends with the release. The pointer is
        // on the bare face, so its position alone would give 9.
        t.frame(60, 400, FrameDriver::mouse_left);
        EXPECT_EQ(t.p.hint_id, hint) << "drag " << drag;
    }

    Pedal t;
    t.press(pitch_knob.x, pitch_knob.y);
    t.move(200, 200);  // over the display
    EXPECT_EQ(t.p.drag, 1);
    EXPECT_EQ(t.p.hint_id, 0);
    t.release(200, 200);
    // A frame after the release lets the position decide again, and the display's hint 8 replaces
    // the knob's.
    t.frame(200, 200);
    EXPECT_EQ(t.p.hint_id, 8);
}

TEST(HoverHint, AnOpenMenuOrAboutBoxKeepsTheLastLine) {
    // The + turns each lambda into a plain function pointer. Without it the two would have
    // different types and the list could not be looped over.
    for (auto open : {+[](TOLVANEK_Program& p) { p.pm_open = 1; }, +[](TOLVANEK_Program& p) { p.show_about = 1; }}) {
        Pedal t;
        t.frame(pitch_knob.x, pitch_knob.y);
        EXPECT_EQ(t.p.hint_id, 0);
        open(t.p);
        // This point gives hint 8 when nothing is open, so a 0 here means that the old hint was
        // kept and not worked out anew.
        t.frame(200, 200);
        EXPECT_EQ(t.p.hint_id, 0);
    }
}

}  // namespace
