/*
 * Turns layout units into window pixels and wraps the colour, font, shape and text calls that the
 * drawing code shares. The scale `sc` and the offsets come from layout_frame, which has to run
 * earlier in the frame. Colour and font are state that later calls inherit, so set them before
 * drawing or measuring text.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "effect/tolvanek_program.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/slots.h"

using jsfx::script::store;

namespace {

constexpr double bold_flag = 'b';
constexpr double interface_scale = 4.0 / 3.0;

double radians(double degrees) { return degrees * (std::numbers::pi / 180.0); }

}  // namespace

void TOLVANEK_Program::set_rgb255(double r, double g, double b) {
    call_builtin(jsfx::builtins::gfx_set, r / 255.0, g / 255.0, b / 255.0, 1.0);
}

void TOLVANEK_Program::set_cream_color(double alpha) { call_builtin(jsfx::builtins::gfx_set, 0.93, 0.93, 0.88, alpha); }

void TOLVANEK_Program::set_amber_color(double alpha) { call_builtin(jsfx::builtins::gfx_set, 1.0, 0.62, 0.16, alpha); }

void TOLVANEK_Program::set_gold_color(double alpha) {
    call_builtin(jsfx::builtins::gfx_set, 212.0 / 255.0, 168.0 / 255.0, 108.0 / 255.0, alpha);
}

// The floor of 6 pixels keeps a usable font size when the window, and with it `sc`, gets very
// small.
void TOLVANEK_Program::set_display_font(double size) {
    call_builtin(jsfx::builtins::gfx_setfont, 2.0, lit_futura, std::max(6.0, size * sc));
}

void TOLVANEK_Program::set_label_font(double size) {
    call_builtin(jsfx::builtins::gfx_setfont, 3.0, lit_arial, std::max(6.0, size * sc));
}

// Sizes here are enlarged by 4/3 before scaling: 12 becomes 16 pixels at a scale of 1.
void TOLVANEK_Program::set_ui_font(double size, double bold) {
    call_builtin(jsfx::builtins::gfx_setfont, 4.0, lit_arial, std::max(6.0, size * interface_scale * sc),
                 jsfx::script::truth(bold) ? bold_flag : 0.0);
}

double TOLVANEK_Program::screen_x(double x) { return x * sc + ox; }

double TOLVANEK_Program::screen_y(double y) { return y * sc + oy; }

// Angle 0 points up and grows clockwise, because sine drives x and y runs downwards: 90 degrees
// gives cx + r here and cy from polar_y.
double TOLVANEK_Program::polar_x(double cx, double r, double angle) { return cx + std::sin(radians(angle)) * r; }

double TOLVANEK_Program::polar_y(double cy, double r, double angle) { return cy - std::cos(radians(angle)) * r; }

void TOLVANEK_Program::fill_circle(double x, double y, double r) {
    call_builtin(jsfx::builtins::gfx_circle, screen_x(x), screen_y(y), r * sc, 1.0, 1.0);
}

// Gives 0 at min and 1 at max, evenly per octave: 200 between 20 and 2000 gives 0.5. The arguments
// must be positive and max must differ from min; note that max comes first.
double TOLVANEK_Program::log_position(double f, double max, double min) {
    return std::log(f / min) / std::log(max / min);
}

double TOLVANEK_Program::voice_knob_angle(double v) { return 11.25 * v; }

// Centres the text on the point both ways, using the size measured in the current font.
void TOLVANEK_Program::draw_button_text(double x, double y, double text) {
    double width = 0, height = 0;
    measure_string(text, width, height);
    gfx_x = store(screen_x(x) - width / 2);
    gfx_y = store(screen_y(y) - height / 2);
    draw_string(text);
}

void TOLVANEK_Program::draw_plate_label(double x, double y, double text) { draw_button_text(x, y, text); }

// Here x is the left edge; only the height is centred.
void TOLVANEK_Program::draw_panel_text(double x, double y, double text) {
    double width = 0, height = 0;
    measure_string(text, width, height);
    gfx_x = store(screen_x(x));
    gfx_y = store(screen_y(y) - height / 2);
    draw_string(text);
}

void TOLVANEK_Program::draw_double_line(double x1, double x2, double y1, double y2) {
    // At least one pixel apart, so the two lines never merge at small scales.
    const double drop = std::max(1.0, 0.6 * sc);
    call_builtin(jsfx::builtins::gfx_line, screen_x(x1), y1 * sc + oy, screen_x(x2), y2 * sc + oy, 1.0);
    call_builtin(jsfx::builtins::gfx_line, screen_x(x1), y1 * sc + oy + drop, screen_x(x2), y2 * sc + oy + drop, 1.0);
}
