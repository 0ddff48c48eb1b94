// The pedal played through the frame driver: presses, moves, releases and wheel turns at layout points
// (the driver's 512 x 768 window maps layout units 1:1), a clock that can be moved on between gestures,
// and the host-side marks each frame leaves.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "tests/interface/frame_driver.h"

namespace tolvanek_test {

struct Pedal {
    FrameDriver d;
    TOLVANEK_Program& p = d.p;
    int held = 0;  // the modifiers of the gesture in progress

    // The drawing context resets the mouse variables in its first frame, so the pedal starts with an idle one.
    Pedal() { frame(-1, -1); }

    // One frame with the pointer at (x, y); `cap` as the view writes `mouse_cap`.
    void frame(double x, double y, int cap = 0, double wheel = 0) {
        d.frame(x, y, cap, wheel);
    }

    void press(double x, double y, int modifiers = 0) {
        held = modifiers;
        frame(x, y, FrameDriver::mouse_left | modifiers);
    }
    void move(double x, double y) { frame(x, y, FrameDriver::mouse_left | held); }
    void release(double x, double y) { frame(x, y, held); }
    void click(double x, double y, int modifiers = 0) {
        press(x, y, modifiers);
        release(x, y);
    }
    void double_click(double x, double y) {
        click(x, y);
        click(x, y);
    }
    // A press at (x0, y0), `steps` frames on the straight way to (x1, y1), the release there.
    void drag(double x0, double y0, double x1, double y1, int steps = 10, int modifiers = 0) {
        press(x0, y0, modifiers);
        for (int k = 1; k <= steps; ++k) {
            const double f = static_cast<double>(k) / steps;
            move(x0 + (x1 - x0) * f, y0 + (y1 - y0) * f);
        }
        release(x1, y1);
    }
    void wheel(double x, double y, double notches, int modifiers = 0) { frame(x, y, modifiers, 120 * notches); }

    // Lets more time pass than a double click allows, so the next press stands alone.
    void pause() { d.now += 1.0; }

    // The automation marks since the last call (bit n - 1 for slider n), taken back to 0. A control marks
    // its slider both as automated and as changed, and never asks for a group edit of its own.
    uint64_t take_automated() {
        const uint64_t changed = p.changed_mask[0].exchange(0);
        const uint64_t automated = p.automate_mask[0].exchange(0);
        EXPECT_EQ(changed, automated);
        EXPECT_EQ(p.group_edit_request.load(), 0);
        return automated;
    }

    std::string text(double handle) const {
        const std::string* s = p.read_string(handle);
        return s ? *s : std::string();
    }

    double& slider(int n) { return d.slider(n); }
};

constexpr uint64_t bit(int slider) { return uint64_t{1} << (slider - 1); }

}  // namespace tolvanek_test
