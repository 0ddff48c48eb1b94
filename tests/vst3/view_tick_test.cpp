// The view's frame tick without a display: the idle rule, the program's requests, the mouse state
// between ticks, the edit gesture and the shown rows.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "view_fixture.h"
#include "vst3/reference_tracks.h"

namespace {

using namespace view_test;
using jsfx::platform::PointerButton;

// Guards the idle rule: a still editor must not run the draw section at the full frame rate, and a
// host change must wake it at once.
TEST(ViewTick, IdleRuleAtSixtyFramesPerSecond) {
    ViewRig rig;
    ScriptProgram& p = rig.program();
    std::vector<int> ran;
    p.draw = [&](ScriptProgram& s) {
        if (s.runs == 1) s.paint(0xFF123456);
    };
    for (int t = 1; t <= 60; ++t) {
        const int before = p.runs;
        rig.view.tick();
        if (p.runs != before) ran.push_back(t);
    }
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4, 10, 16, 22, 28, 34, 40, 46, 52, 58}));

    // A slider moved by the host wakes the very next tick.
    rig.view.tick();
    const int before = p.runs;
    p.slider[0] = 3.0;
    rig.view.tick();
    EXPECT_EQ(p.runs, before + 1);
}

TEST(ViewTick, Requests) {
    ViewRig rig;
    ScriptProgram& p = rig.program();
    struct Case {
        double zoom_req;
        double expect_zoom;
        double expect_left;
    };
    const Case cases[] = {{1.25, 1.25, 0.0}, {-1.0, 1.25, -1.0}, {3.0, 2.0, 0.0}, {0.1, 0.5, 0.0}};
    for (const Case& c : cases) {
        p.zoom_req = c.zoom_req;
        p.slider[1] += 1;  // wake the tick
        rig.view.tick();
        EXPECT_EQ(rig.pair.controller->zoom, c.expect_zoom) << c.zoom_req;
        EXPECT_EQ(p.zoom_req, c.expect_left) << c.zoom_req;
    }
    // The window variables are written before the draw section.
    p.slider[1] += 1;
    rig.view.tick();
    EXPECT_EQ(p.zoom, 0.5);
    EXPECT_EQ(p.zoom_os, 1.0);
    EXPECT_EQ(p.host_resize, 1.0);
}

// The web page goes through xdg-open with an argument array; a stand-in on PATH records its arguments.
TEST(ViewTick, SiteRequestOpensThePageAndResets) {
    ViewRig rig;
    const std::string bin = rig.prefs.path + "/bin";
    std::filesystem::create_directories(bin);
    const std::string marker = rig.prefs.path + "/opened";
    {
        std::ofstream script(bin + "/xdg-open");
        script << "#!/bin/sh\nprintf '%s|' \"$@\" > " << marker << ".part && mv " << marker << ".part " << marker
               << "\n";
    }
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin + ":" + old_path).c_str(), 1);

    rig.program().site_req = std::nan("");
    rig.view.tick();
    setenv("PATH", old_path.c_str(), 1);
    EXPECT_EQ(rig.program().site_req, 0.0);
    std::string args;
    for (int i = 0; i < 500 && args.empty(); ++i) {
        std::ifstream in(marker);
        std::getline(in, args);
        if (args.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(args, std::string(jsfx::vst3::vendor_site_address) + "|");
}

TEST(ViewTick, ClickBetweenTicksShowsForOneFrame) {
    struct Case {
        std::vector<PointerButton> press, release;
        double first_cap, second_cap;
        int held_after;
    };
    const Case cases[] = {
        {{PointerButton::left}, {PointerButton::left}, 1, 0, 0},
        {{PointerButton::right}, {PointerButton::right}, 2, 0, 0},
        {{PointerButton::left, PointerButton::right}, {PointerButton::right}, 3, 1, 1},
        {{PointerButton::left, PointerButton::middle}, {PointerButton::other}, 65, 0, 0},
    };
    for (const Case& c : cases) {
        ViewRig rig;
        rig.view.tick();  // the first frame resets the mouse variables
        rig.program().seen_cap.clear();
        for (PointerButton b : c.press) rig.view.on_button(b, true, 10, 20);
        for (PointerButton b : c.release) rig.view.on_button(b, false, 10, 20);
        rig.view.tick();
        rig.view.tick();
        ASSERT_EQ(rig.program().seen_cap.size(), 2u);
        EXPECT_EQ(rig.program().seen_cap[0], c.first_cap);
        EXPECT_EQ(rig.program().seen_cap[1], c.second_cap);
        EXPECT_EQ(rig.view.buttons_held, c.held_after);
    }
}

TEST(ViewTick, PointerWheelAndModifiers) {
    ViewRig rig;
    ScriptProgram& p = rig.program();
    rig.view.tick();  // the first frame resets the mouse variables
    rig.window.held_modifiers = jsfx::platform::modifier::shift | jsfx::platform::modifier::control;
    rig.view.on_pointer_move(12.5, 30.75);
    rig.view.on_wheel(-1, 12.5, 30.75);
    rig.view.tick();
    EXPECT_EQ(p.mouse_x, 12.0);
    EXPECT_EQ(p.mouse_y, 30.0);
    EXPECT_EQ(p.mouse_cap, 12.0);
    EXPECT_EQ(p.mouse_wheel, -120.0);
    rig.view.on_pointer_leave();
    rig.view.tick();
    EXPECT_LT(p.mouse_x, 0.0);
    EXPECT_LT(p.mouse_y, 0.0);
    // A drag that leaves the view keeps its last position.
    rig.view.on_button(PointerButton::left, true, 5, 6);
    rig.view.on_pointer_leave();
    rig.view.tick();
    EXPECT_EQ(p.mouse_x, 5.0);
}

TEST(ViewTick, GestureAndHostSync) {
    ViewRig rig;
    ScriptProgram& p = rig.program();
    rig.view.tick();  // the first frame resets the mouse variables
    rig.pair.handler.take();
    p.draw = [](ScriptProgram& s) {
        if (s.mouse_cap != 0) s.slider[2] = 75;
    };
    rig.view.on_button(PointerButton::left, true, 1, 1);
    rig.view.tick();
    EXPECT_TRUE(rig.view.gesture_open);  // the button is still held
    rig.view.on_button(PointerButton::left, false, 1, 1);
    rig.view.tick();
    EXPECT_FALSE(rig.view.gesture_open);
    EXPECT_EQ(rig.pair.shared().current_edit.load(), 1);
    const auto calls = rig.pair.handler.take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "perform 1001"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "perform 3"), calls.end());
    EXPECT_DOUBLE_EQ(rig.pair.host(3), 0.75);

    // A script that keeps a button bit in mouse_cap keeps the gesture open.
    p.draw = [](ScriptProgram& s) { s.mouse_cap = 64; };
    rig.view.on_wheel(1, 1, 1);
    rig.view.tick();
    EXPECT_TRUE(rig.view.gesture_open);
    p.draw = [](ScriptProgram& s) { s.mouse_cap = 0; };
    p.slider[0] = 1;
    rig.view.tick();
    EXPECT_FALSE(rig.view.gesture_open);
}

// Only the rows that changed are shown; the first frame and a new size show everything.
TEST(ViewTick, ShowsChangedRowsOnly) {
    ViewRig rig;
    ScriptProgram& p = rig.program();
    p.draw = [](ScriptProgram& s) {
        if (s.runs == 1) s.paint(0xFF000001, 0);
        if (s.runs == 2) {
            s.paint(0xFF000002, 100);
            s.paint(0xFF000003, 102);
        }
    };
    rig.view.tick();
    EXPECT_EQ(rig.window.rows_presented, 690);
    rig.view.tick();
    EXPECT_EQ(rig.window.rows_presented, 690 + 2);
    EXPECT_EQ(rig.window.presents, 3);
    EXPECT_EQ(rig.window.shown[100 * 460], 0xFF000002u);
    EXPECT_EQ(rig.window.shown[102 * 460], 0xFF000003u);
    rig.view.set_size(300, 400);
    p.draw = [](ScriptProgram& s) { s.paint(0xFF000004, 1); };
    rig.view.tick();
    EXPECT_EQ(rig.window.shown_width, 300);
    EXPECT_EQ(rig.window.shown[300], 0xFF000004u);
}

TEST(ViewTick, KeyboardFocusFollowsTheProgram) {
    ViewRig rig;
    ScriptProgram& p = rig.program();
    p.gfx_hq_keys = 1;
    rig.view.tick();
    EXPECT_TRUE(rig.window.focused);
    // A click while capturing keeps the keyboard.
    rig.view.on_button(PointerButton::left, true, 1, 1);
    rig.view.on_button(PointerButton::left, false, 1, 1);
    EXPECT_TRUE(rig.window.focused);
    p.gfx_hq_keys = 0;
    rig.view.tick();
    EXPECT_FALSE(rig.window.focused);
}

TEST(ViewTick, SuspendedOrTooSmallDoesNothing) {
    ViewRig rig;
    rig.pair.shared().gfx_suspended.exchange(true);
    rig.view.tick();
    EXPECT_EQ(rig.program().runs, 0);
    rig.pair.shared().gfx_suspended.exchange(false);
    rig.view.set_size(0, 100);
    rig.view.tick();
    EXPECT_EQ(rig.program().runs, 0);
}

}  // namespace
