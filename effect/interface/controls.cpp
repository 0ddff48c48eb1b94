// The face's controls: the PITCH dial and knob, the STEP/FREE slide, the TUNE/OCT and PLAY/MIX levers,
// the OCTAVE dial and knob, the cut knobs with their readouts, the status lines on the display and the
// footswitch, then the face's pointer handling.
//
// Every control edits one slider and tells the host at once: a click or a wheel step as one whole edit,
// a drag on each of its frames with the end flag 0 and once more with 1 on release. A drag works on
// `acc`, the unrounded position taken at the press, so slow drags still cross whole semitones in STEP
// and a value the host changes meanwhile is picked up by the next press.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "effect/tolvanek_program.h"
#include "runtime/builtins_math.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/slots.h"
#include "runtime/strings.h"

using jsfx::script::eq;
using jsfx::script::truth;

namespace {

// Image slot that holds the picture sheet from which the knobs, levers and footswitch are cut.
constexpr double face_sheet = 11;

// Named strings of the face.
constexpr double dial_number_string = 90010;  // #lab
constexpr double cut_readout_string = 90011;  // #cutv
constexpr double status_line_string = 90012;  // #fsl
constexpr double status_string_0 = 90013;     // #fs0
constexpr double status_string_1 = 90014;     // #fs1
constexpr double status_string_2 = 90015;     // #fs2
constexpr double mix_line_string = 90016;     // #fs3
constexpr double status_string_4 = 90017;     // #fs4

// A press counts as a double click when it is within both limits of the previous one; the distance
// is in layout units and is checked for x and y separately.
constexpr double double_click_seconds = 0.35;
constexpr double double_click_distance = 6;


// Dial angle in degrees of the PITCH value `semitones` (the ends of the dial at -140 and 140).
double pitch_angle(double semitones) { return semitones / 15 * 140; }

double low_cut_hz(double position) { return std::floor(std::pow(25.0, position) * 20 + 0.5); }
// The same for 1500 to 20000 Hz; the middle of the travel gives 5477 Hz.
double high_cut_hz(double position) { return std::floor(std::pow(20000.0 / 1500.0, position) * 1500 + 0.5); }

}  // namespace

double TOLVANEK_Program::toggled(double v) { return truth(v) ? 0.0 : 1.0; }

// Halves go up, towards plus infinity: 2.5 becomes 3 and -2.5 becomes -2.
double TOLVANEK_Program::nearest_whole(double v) { return std::floor(v + 0.5); }

double TOLVANEK_Program::blit_radians(double degrees) { return degrees * (std::numbers::pi / 180.0); }

void TOLVANEK_Program::copy_string_from(double dest, double source, double offset) {
    jsfx::builtins::strcpy_from(*this, &dest, &source, &offset);
}

void TOLVANEK_Program::blit_part(double angle, double x, double y, double source_x, double source_y, double w,
                                 double h) {
    blit_part_with_mode(angle, x, y, source_x, source_y, w, h, 0);
}

// Draws a piece of the sheet centred on (x, y) at half its source size, so a 172-pixel knob covers
// 86 layout units; that is why the corner is a quarter of the source size away. The blend mode
// goes back to 0 afterwards, or later drawing would inherit it.
void TOLVANEK_Program::blit_part_with_mode(double angle, double x, double y, double source_x, double source_y,
                                           double w, double h, double mode) {
    gfx_a = 1;
    gfx_mode = mode;
    call_builtin(jsfx::builtins::gfx_blit, face_sheet, 1.0, blit_radians(angle), source_x, source_y, w, h,
                 screen_x(x - w / 4), screen_y(y - h / 4), w * sc / 2, h * sc / 2);
    gfx_mode = 0;
}

// Two layers at the same angle: the multiply layer darkens what is beneath, then the add layer
// puts the light on top. In the reverse order the multiply pass would dim the added light as well.
void TOLVANEK_Program::draw_knob(double angle, double x, double y, double source_x, double size) {
    constexpr double multiply = 48, add = 16;
    blit_part_with_mode(angle, x, y, source_x, 400, size, size, multiply);
    blit_part_with_mode(angle, x, y, source_x, 200, size, size, add);
}

// The maximum comes before the minimum in the parameters, as in log_position. The number 7 selects
// the low cut; any other value is drawn as a high cut.
void TOLVANEK_Program::draw_cut_knob(double x, double y, double value, double max, double min, double number,
                                     double source_x) {
    const double position = log_position(value, max, min);
    set_gold_color(0.9);
    fill_circle(polar_x(x, 23, -140), polar_y(y, 23, -140), 1);
    fill_circle(polar_x(x, 23, 140), polar_y(y, 23, 140), 1);
    const bool low = eq(number, 7);
    if (low) {  // a rising slope and a flat top
        draw_double_line(x - 11, x - 4, y - 37, y - 44.5);
        draw_double_line(x - 4, x + 11, y - 44.5, y - 44.5);
    } else {  // a flat top and a falling slope
        draw_double_line(x - 11, x + 4, y - 44.5, y - 44.5);
        draw_double_line(x + 4, x + 11, y - 44.5, y - 37);
    }
    set_display_font(11);
    // The open end of each range reads as off: the low cut up to 20.5 Hz and the high cut from
    // 19999 Hz.
    const bool active = low ? value > 20.5 : value < 19999;
    if (!active)
        copy_string(cut_readout_string, lit_off);
    else if (value >= 1000)
        call_builtin(jsfx::builtins::sprintf, cut_readout_string, lit_khz_format, value / 1000);
    else
        call_builtin(jsfx::builtins::sprintf, cut_readout_string, lit_hz_format, nearest_whole(value));
    draw_plate_label(x, y + 32, cut_readout_string);
    // A position from 0 to 1 becomes an angle from -140 to 140 degrees, matching the two end dots;
    // 0.5 points straight up.
    draw_knob(position * 280 - 140, x, y, source_x, 82);
}

void TOLVANEK_Program::draw_face_controls() {
    // The dial centres are members because handle_face_pointer tests its presses and wheel steps
    // against the same points.
    dcx = 254.5;
    dcy = 311;
    ocx = 254.5;
    ocy = 481;

    set_gold_color(0.9);
    // The counter is a member rather than a local, so nothing called inside these loops may change
    // it. Every third semitone gets a larger dot, and those are the ones labelled below.
    for (i = -15; i <= 15; i += 1) {
        const double a = pitch_angle(i);
        fill_circle(polar_x(dcx, 49, a), polar_y(dcy, 49, a), std::fmod(std::fabs(i), 3) == 0 ? 1.5 : 1);
    }
    set_display_font(11);
    for (i = -15; i <= 15; i += 3) {
        if (i > 0)
            call_builtin(jsfx::builtins::sprintf, dial_number_string, lit_plus_format, std::fabs(i));
        else if (i < 0)
            call_builtin(jsfx::builtins::sprintf, dial_number_string, lit_minus_format, std::fabs(i));
        else {  // "0" is the "+0" label without its sign
            call_builtin(jsfx::builtins::sprintf, dial_number_string, lit_plus_format, 0.0);
            copy_string_from(dial_number_string, dial_number_string, 1);
        }
        const double a = pitch_angle(i);
        draw_plate_label(polar_x(dcx, 63, a), polar_y(dcy, 63, a), dial_number_string);
    }
    // In STEP the knob is drawn at the nearest whole semitone even if the slider holds a fraction;
    // the slider itself is not changed here.
    pv_ = truth(shared_slider(2)) ? nearest_whole(shared_slider(1)) : shared_slider(1);
    draw_knob(pitch_angle(pv_), dcx, dcy, 0, 172);

    set_display_font(12.5);
    set_gold_color(0.95);
    draw_plate_label(203, 397, lit_step);
    draw_plate_label(308, 397, lit_free);
    // The slide's cap sits 12 units left of the centre at 254.5 for STEP and 12 units right of it
    // for FREE.
    blit_part(0, truth(shared_slider(2)) ? 242.5 : 266.5, 397, 520, 0, 62, 48);

    draw_plate_label(159.5, 444, lit_tune);
    draw_plate_label(159.5, 523, lit_oct);
    draw_plate_label(354.5, 444, lit_play);
    draw_plate_label(354.5, 523, lit_mix);
    blit_part(0, 159.5, 483.5, eq(shared_slider(3), 1) ? 384 : 256, 0, 128, 128);
    blit_part(0, 354.5, 483.5, eq(shared_slider(5), 3) ? 384 : 256, 600, 128, 128);

    set_gold_color(0.9);
    // One percent of OCTAVE is 1.4 degrees, so the dots mark -100, -50, 0, 50 and 100.
    for (const double a : {-140.0, -70.0, 0.0, 70.0, 140.0})
        fill_circle(polar_x(ocx, 32, a), polar_y(ocy, 32, a), a == 0 ? 1.5 : 1.1);
    set_display_font(12.5);
    draw_plate_label(ocx, 438, lit_dry);
    set_display_font(11);
    draw_plate_label(polar_x(ocx, 45, -140) - 8, polar_y(ocy, 45, -140) + 3, lit_sub);
    draw_plate_label(polar_x(ocx, 45, 140) + 6, polar_y(ocy, 45, 140) + 3, lit_up);
    draw_knob(shared_slider(4) / 100 * 140, ocx, ocy, 172, 116);

    draw_cut_knob(156, 609, shared_slider(7), 500, 20, 7, 288);
    draw_cut_knob(357.5, 609, shared_slider(8), 20000, 1500, 8, 370);
}

// Collects up to four lines from the top down: one for each harmony voice in use, then one for the
// mix. fs_n counts the lines filled so far and so picks the next string to fill.
void TOLVANEK_Program::draw_status_lines() {
    fs_n = 0;
    const bool harmony = shared_slider(10) > 0.5;
    if (harmony) {
        for (int k = 1; k <= 3; ++k) {
            fs_v = nearest_whole(shared_slider(12 + k));
            // A voice at 0 takes no line, and those after it move up. With voices 0, 4 and 7, the
            // 4 goes to the first string and the 7 to the second.
            if (eq(fs_v, 0)) continue;
            call_builtin(jsfx::builtins::sprintf, status_line_string,
                         fs_v > 0 ? lit_voice_up_line : lit_voice_down_line, k, fs_v);
            copy_string(eq(fs_n, 0) ? status_string_0 : eq(fs_n, 1) ? status_string_1 : status_string_2,
                        status_line_string);
            fs_n += 1;
        }
    }
    // Below 100 the line shows the percentage, with the spread mark if needed; at 100 just the
    // mark remains, and with no spread the line is dropped.
    const double mix = nearest_whole(shared_slider(9));
    const bool spread = harmony && shared_slider(17) > 0.5;
    bool mix_line = true;
    if (mix < 100)
        call_builtin(jsfx::builtins::sprintf, mix_line_string,
                     spread ? lit_mix_spread_line : lit_percent_format, mix);
    else if (spread)
        copy_string_from(mix_line_string, lit_mix_spread_line, 5);  // the "S" that ends "%d%% S"
    else
        mix_line = false;
    if (mix_line) {
        // The text is built in its own string first because its row depends on the voices above;
        // the fourth string is used when all three voices are on.
        copy_string(eq(fs_n, 0)   ? status_string_0
                    : eq(fs_n, 1) ? status_string_1
                    : eq(fs_n, 2) ? status_string_2
                                  : status_string_4,
                    mix_line_string);
        fs_n += 1;
    }
    if (fs_n > 0) {
        // Lines are 9 units apart, and starting 4.5 units higher for each one keeps the block
        // centred on 198: one line starts at 193.5, four start at 180.
        fs_y = 198 - 4.5 * fs_n;
        const double lines[] = {status_string_0, status_string_1, status_string_2, status_string_4};
        for (int j = 0; j < 4 && j < fs_n; ++j) draw_dot_matrix_text(lines[j], 323, fs_y + 9 * j, 1, 2);
    }
}

void TOLVANEK_Program::draw_footswitch() {
    const bool engaged = truth(shared_slider(6));
    // The engaged look is a picture laid over the face; when the switch is off nothing is drawn
    // and the face beneath shows.
    if (engaged) blit_part(0, 255.5, 618, 0, 0, 200, 200);
    if (!truth(foot_down)) return;
    // Held down, the cap sinks into its base: smaller, with a shadow around it and a darker face.
    call_builtin(jsfx::builtins::gfx_set, 0.0, 0.0, 0.0, 0.25);
    call_builtin(jsfx::builtins::gfx_circle, screen_x(255.5), screen_y(618.5), 21.5 * sc, 1.0, 1.0);
    // The shadow's gfx_set left the alpha at 0.25, which would make the cap nearly transparent.
    gfx_a = 1;
    gfx_mode = 0;
    // 90 percent of the cap's normal size: 84 source pixels are 42 units at half scale, and 42 *
    // 0.9 = 37.8. The x of 236.6 below is 255.5 less half of that, so a change of size must change
    // it too.
    fd_w = 37.8;
    call_builtin(jsfx::builtins::gfx_blit, face_sheet, 1.0, 0.0, 460.0, engaged ? 200.0 : 290.0, 84.0, 84.0,
                 screen_x(236.6), screen_y(619 - fd_w / 2), fd_w * sc, fd_w * sc);
    call_builtin(jsfx::builtins::gfx_set, 0.0, 0.0, 0.0, 0.2);
    fill_circle(255.5, 619, fd_w / 2);
}

// Has to run before the hit tests of a press: it decides dbl from the previous press, then stores
// this one as the reference for the next, and clears drag so that a press on no knob starts none.
void TOLVANEK_Program::begin_control_press() {
    jsfx::builtins::time_precise(*this, &t_now);
    dbl = jsfx::script::as_bool(t_now - last_click < double_click_seconds &&
                                std::fabs(lx - last_lx) < double_click_distance &&
                                std::fabs(ly - last_ly) < double_click_distance);
    last_click = t_now;
    last_lx = lx;
    last_ly = ly;
    drag = 0;
}

void TOLVANEK_Program::handle_face_pointer() {
    // These stand for the sliders themselves: assigning to one writes the slider, and the automate
    // call that follows tells the host.
    SharedSlider pitch = shared_slider(1);
    SharedSlider step = shared_slider(2);
    SharedSlider octave = shared_slider(4);
    SharedSlider low_cut = shared_slider(7);
    SharedSlider high_cut = shared_slider(8);
    const bool is_down = truth(down);

    // The press edge counts only if dispatch_press left ui_took at 0, so pointer_dispatch has to
    // run earlier in the same frame. The tests below form one chain in which the first match takes
    // the press.
    if (is_down && !truth(was_down) && !truth(ui_took)) {
        begin_control_press();
        const bool twice = truth(dbl);
        if (truth(hit_circle(56, dcx, dcy))) {
            if (twice) {
                pitch = 0;
                automate_slider(1);
            } else {
                drag = 1;
                acc = pitch;
            }
        } else if (truth(hit_circle(34, ocx, ocy))) {
            if (twice) {
                octave = 0;
                automate_slider(4);
            } else {
                drag = 2;
                acc = octave;
            }
        } else if (std::fabs(ly - 397) < 14 && 186 < lx && lx < 326) {
            step = toggled(step);
            if (eq(step, 1)) {  // STEP plays whole semitones only
                // The pitch is rounded and reported before the switch itself, so 2.4 becomes 2 as
                // STEP comes on.
                pitch = nearest_whole(pitch);
                automate_slider(1);
            }
            automate_slider(2);
        } else if (436 < ly && ly < 530 && std::fabs(lx - 159.5) < 28) {
            shared_slider(3) = toggled(shared_slider(3));
            automate_slider(3);
        } else if (436 < ly && ly < 530 && std::fabs(lx - 354.5) < 30) {
            // MIX is the Studio engine; PLAY always goes back to LD, whatever live engine ran before.
            shared_slider(5) = eq(shared_slider(5), 3) ? 0 : 3;
            automate_slider(5);
        } else if (truth(hit_circle(26, 156, 609))) {
            if (twice) {
                low_cut = 20;
                automate_slider(7);
            } else {
                drag = 7;
                // For the cut knobs acc holds the position from 0 to 1, not hertz, so a drag moves
                // evenly along the logarithmic scale.
                acc = log_position(low_cut, 500, 20);
            }
        } else if (truth(hit_circle(26, 357.5, 609))) {
            if (twice) {
                high_cut = 20000;
                automate_slider(8);
            } else {
                drag = 8;
                acc = log_position(high_cut, 20000, 1500);
            }
        } else if (truth(hit_circle(40, 255.5, 618))) {
            shared_slider(6) = toggled(shared_slider(6));
            automate_slider(6);
            foot_down = 1;
        }
        // The drag code below runs in this same frame; starting from the press point gives it a
        // movement of 0, so the first report carries no jump.
        mx0 = lx;
        my0 = ly;
    }

    // Drag numbers from 20 up belong to the back cover's knobs and are left alone here.
    const bool face_drag = drag >= 1 && drag < 20;
    if (is_down && face_drag) {
        // Right and up both raise the value, as y grows downwards. The start point moves along on
        // every frame, so pressing or releasing the fine key in mid-drag changes the speed without
        // a jump.
        dv = ((lx - mx0) - (ly - my0)) * fine;
        mx0 = lx;
        my0 = ly;
        double number = 8;
        if (eq(drag, 1)) {
            acc = std::clamp(acc + 0.07 * dv, -15.0, 15.0);
            // Only the slider is rounded, while acc keeps the fraction. In STEP with acc at 0.4
            // the pitch is 0; two more units make 0.54 and the pitch becomes 1. In FREE it is
            // rounded to hundredths.
            pitch = truth(step) ? nearest_whole(acc) : std::floor(acc * 100 + 0.5) / 100;
            number = 1;
        } else if (eq(drag, 2)) {
            acc = std::clamp(acc + 0.9 * dv, -100.0, 100.0);
            octave = std::floor(acc * 10 + 0.5) / 10;
            number = 4;
        } else if (eq(drag, 7)) {
            // The whole travel takes about 167 units of movement, against about 429 for PITCH and
            // 222 for OCTAVE.
            acc = std::clamp(acc + 0.006 * dv, 0.0, 1.0);
            low_cut = low_cut_hz(acc);
            number = 7;
        } else {
            acc = std::clamp(acc + 0.006 * dv, 0.0, 1.0);
            high_cut = high_cut_hz(acc);
        }
        automate_slider_by_number(number, 0);
    } else if (!is_down && face_drag) {
        // Closes the edit with end flag 1. PITCH and OCTAVE need translating to sliders 1 and 4;
        // the cut knobs' drag numbers already are their slider numbers.
        automate_slider_by_number(eq(drag, 1) ? 1 : eq(drag, 2) ? 4 : drag, 1);
        drag = 0;
    }
    if (!is_down) foot_down = 0;

    // A wheel movement left over while a dialog is open is thrown away, so it cannot turn a knob
    // once the dialog closes. With the back cover open it stays untouched here.
    if (truth(show_about) || truth(pm_open)) {
        mouse_wheel = 0;
    } else if (truth(mouse_wheel) && !truth(lsback)) {
        // One wheel notch counts 120, so wd is in notches.
        wd = mouse_wheel / 120;
        mouse_wheel = 0;
        const double steps = wd * fine;
        if (truth(hit_circle(56, dcx, dcy))) {
            // STEP uses wd without the fine factor, so a notch is a whole semitone even with a
            // modifier held; scaled by 0.15 it could not reach the next one. FREE moves 0.1 per
            // notch, or 0.015 in fine mode.
            pitch = truth(step) ? std::clamp(nearest_whole(pitch) + wd, -15.0, 15.0)
                                : std::clamp(pitch + 0.1 * steps, -15.0, 15.0);
            automate_slider(1);
        } else if (truth(hit_circle(34, ocx, ocy))) {
            octave = std::clamp(octave + 5 * steps, -100.0, 100.0);
            automate_slider(4);
        } else if (truth(hit_circle(26, 156, 609))) {
            // The step is taken on the position scale and converted back, so 25 notches cross the
            // range and each changes the frequency by about the same ratio.
            low_cut = low_cut_hz(std::clamp(log_position(low_cut, 500, 20) + 0.04 * steps, 0.0, 1.0));
            automate_slider(7);
        } else if (truth(hit_circle(26, 357.5, 609))) {
            high_cut = high_cut_hz(std::clamp(log_position(high_cut, 20000, 1500) + 0.04 * steps, 0.0, 1.0));
            automate_slider(8);
        }
    }

    // Must stay last: the edge test above and the one in pointer_prologue both compare with the
    // previous frame, and an earlier update would hide the press from this function.
    was_down = down;
}
