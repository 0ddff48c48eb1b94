// The back cover: the open case with its circuit board (key and scale display, KEY and SCALE buttons,
// MIX trimmer, HARMONY slide, V1 to V3 and DRY/WET trimmers, LOCK lamp, SPREAD slide), its pointer
// handling, and the case zones (jacks, OPEN/CLOSE strip, screws) that open and close it.
//
// The cover shares the press bookkeeping of the face (double click, `drag`, `acc`, `mx0`/`my0`); its drags
// are `drag` 20 to 24, the face's below 20, so one handler never continues the other's drag. A press taken
// here sets `ui_took`, which keeps the face handlers out of the same frame.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "effect/tolvanek_program.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/slots.h"
#include "runtime/strings.h"

using jsfx::script::eq;
using jsfx::script::truth;

namespace {

// Image slots of the two back cover pictures. Both are drawn at half their pixel size times `sc`:
// the 1024 by 1536 sheet fills 512 by 768 layout units, and the parts follow the same rule in
// `blit_back_part`.
constexpr double back_sheet = 12;
constexpr double back_parts_sheet = 13;

// Named strings of the display.
constexpr double readout_string = 90018;     // #dmv
constexpr double key_letter_string = 90019;  // #dmk

// The board's controls (layout units).
constexpr double mix_x = 254.62, mix_y = 328.385, mix_radius = 34;
// The DRY/WET trimmer is hit-tested with this radius too.
constexpr double voice_radius = 20;
constexpr double voice_x[3] = {165.775, 226.915, 286.69};
constexpr double voice_y[3] = {478.78, 478.68, 478.9};
constexpr double wet_x = 346.55, wet_y = 479.585;
constexpr double key_button_x = 348.85, key_button_y = 206.63;
constexpr double scale_button_x = 349.12, scale_button_y = 247.93;
constexpr double button_radius = 16;

// What a double click resets to: the sliders' defaults.
constexpr double mix_default = 100, wet_default = 50;
// 0 is a voice that is off: the display then uses its own text without a number.
constexpr double voice_default[3] = {4, 7, 0};


// A key or scale taken to the nearest whole number, then moved by `step` around the cycle of `count`.
double cycled(double value, double step, double count) {
    // A step back is passed as count - 1, so the sum stays non-negative for a value from 0 up. Key
    // 5 with step 11 gives 16, which is 4 in a cycle of 12; key 0 gives 11.
    return jsfx::script::imod(TOLVANEK_Program::nearest_whole(value) + step, count);
}

// The trimmer angle of a 0..100 % value: a 270-degree sweep.
double percent_angle(double percent) { return percent / 100 * 270 - 135; }

struct Triangle {
    double x1, y1, x2, y2, x3, y3;
};
// The third point is the tip. Layout y grows downward, so the up arrow has the smaller y there.
constexpr Triangle key_up_arrow{177.5, 198.5, 190.5, 198.5, 184, 190.5};
constexpr Triangle key_down_arrow{177.5, 238.5, 190.5, 238.5, 184, 246.5};

struct Label {
    double text, x, y;
};

}  // namespace

// Left and top edges count as inside, right and bottom edges do not, so rectangles that share an
// edge never both claim the pointer.
double TOLVANEK_Program::hit_back_rect(double x, double y, double w, double h) {
    return jsfx::script::as_bool(lx >= x && lx < x + w && ly >= y && ly < y + h);
}

// Tests the same zones for opening and for closing the cover: the two jacks, the strip and the
// screws. Only the pointer position counts here; the callers check for the press.
double TOLVANEK_Program::hit_case_part() {
    if (truth(hit_back_rect(48, 180, 70, 70)) || truth(hit_back_rect(396, 180, 70, 70)) ||
        truth(hit_back_rect(346, 650, 46, 19)))
        return 1;
    if (truth(hit_circle(9, 120, 135)) || truth(hit_circle(9, 395, 135)) || truth(hit_circle(9, 112, 657)) ||
        truth(hit_circle(9, 398, 657)))
        return 1;
    // With the cover open, a second set of screw centres a few units away counts as well as the
    // first.
    if (truth(lsback) && (truth(hit_circle(10, 119.35, 138)) || truth(hit_circle(10, 394.15, 137)) ||
                          truth(hit_circle(10, 112.35, 659)) || truth(hit_circle(10, 400, 659))))
        return 1;
    return 0;
}

// Opens the cover when slider 10 is on and the picture is there, and returns 1 if it did so. It
// never closes the cover: with the slider off, `lsback` stays as it was.
double TOLVANEK_Program::open_back_for_harmony() {
    if (shared_slider(10) > 0.5 && truth(back_img)) {
        lsback = 1;
        return 1;
    }
    return 0;
}

// (x, y) is the centre of the part in layout units, while the source rectangle is in sheet pixels,
// two to a unit. A source 116 wide is drawn 58 units wide, so its left edge lies 116 / 4 = 29
// units left of x.
void TOLVANEK_Program::blit_back_part(double angle, double x, double y, double source_x, double source_y, double w,
                                      double h) {
    gfx_a = 1;
    gfx_mode = 0;
    call_builtin(jsfx::builtins::gfx_blit, back_parts_sheet, 1.0, blit_radians(angle), source_x, source_y, w, h,
                 screen_x(x - w / 4), screen_y(y - h / 4), w * sc / 2, h * sc / 2);
}

// Paints from back to front: the case picture, the display, the movable parts, the lamp, then the
// labels. A later step covers an earlier one, so the order matters.
void TOLVANEK_Program::draw_back_cover() {
    if (!truth(lsback) || !truth(back_img)) return;
    call_builtin(jsfx::builtins::gfx_set, 0.07, 0.06, 0.05, 1.0);
    call_builtin(jsfx::builtins::gfx_rect, 0.0, 0.0, gfx_w, gfx_h);
    gfx_a = 1;
    gfx_mode = 0;
    call_builtin(jsfx::builtins::gfx_blit, back_sheet, 1.0, 0.0, 0.0, 0.0, 1024.0, 1536.0, ox, oy, 512 * sc, 768 * sc);

    // Face drags (below 20) count as no drag here, so the display keeps showing key and scale.
    // During a board drag it shows the value being turned instead.
    bd = drag >= 20 ? drag : 0;
    if (eq(bd, 0)) {
        bk = nearest_whole(shared_slider(11));
        // Each sharp shares the letter of the natural below it, so the letter alone is ambiguous:
        // 5 and 6 both give F, and the sharp sign drawn next tells them apart.
        const double letter = bk <= 1    ? lit_letter_c
                              : bk <= 3  ? lit_letter_d
                              : eq(bk, 4) ? lit_letter_e
                              : bk <= 6  ? lit_letter_f
                              : bk <= 8  ? lit_letter_g
                              : bk <= 10 ? lit_letter_a
                                         : lit_letter_b;
        copy_string(key_letter_string, letter);
        draw_dot_matrix_text(key_letter_string, 178, 209.5, 3, 2);
        const bool sharp = eq(bk, 1) || eq(bk, 3) || eq(bk, 6) || eq(bk, 8) || eq(bk, 10);
        draw_dot_matrix_text(lit_sharp, 194.5, 209.5, 1.25, sharp ? 2 : 0);

        // These two rectangles must match the key arrow tests in `handle_back_pointer`, or the lit
        // arrow and the one that reacts would differ.
        bk_hu = hit_back_rect(174, 186, 20, 14);
        bk_hd = hit_back_rect(174, 234, 20, 14);
        for (const auto& [arrow, hot] : {std::pair{key_up_arrow, bk_hu}, std::pair{key_down_arrow, bk_hd}}) {
            if (truth(hot))
                call_builtin(jsfx::builtins::gfx_set, 1.0, 0.76, 0.33, 1.0);
            else
                call_builtin(jsfx::builtins::gfx_set, 0.62, 0.38, 0.12, 1.0);
            call_builtin(jsfx::builtins::gfx_triangle, screen_x(arrow.x1), screen_y(arrow.y1), screen_x(arrow.x2),
                         screen_y(arrow.y2), screen_x(arrow.x3), screen_y(arrow.y3));
        }

        call_builtin(jsfx::builtins::gfx_set, 0.27, 0.17, 0.08, 1.0);
        // The divider is kept at least one pixel wide, so it does not vanish at small scales.
        call_builtin(jsfx::builtins::gfx_rect, screen_x(210), screen_y(187), std::max(1.0, 0.6 * sc), 63 * sc);

        bk_sel = nearest_whole(shared_slider(12));
        // Cell under the pointer in a grid of two columns and four rows, or -1 outside it. The
        // columns split at x = 266 and rows are 16 units high: a pointer at (270, 220) gives 1 + 2
        // * floor(35 / 16) = 5.
        bk_hm = truth(hit_back_rect(212, 185, 108, 64)) ? (lx >= 266 ? 1 : 0) + 2 * std::floor((ly - 185) / 16) : -1;
        for (i = 0; i <= 7; i += 1) {
            const double style = eq(i, bk_sel) ? 2 : eq(i, bk_hm) ? 3 : 1;
            // The eight scale names must have consecutive string numbers, in the order of the
            // slider's values, because the name is found by adding `i` to the first.
            draw_dot_matrix_text(lit_major + i, std::fmod(i, 2) == 0 ? 215 : 269,
                                 189 + 16 * std::floor(i / 2), 1.25, style);
        }
    } else {
        if (eq(bd, 20)) {
            call_builtin(jsfx::builtins::sprintf, readout_string, lit_mix_readout, nearest_whole(shared_slider(9)));
        } else if (eq(bd, 24)) {
            call_builtin(jsfx::builtins::sprintf, readout_string, lit_wet_readout, nearest_whole(shared_slider(18)));
        } else {
            // Drags 21 to 23 are voices 1 to 3 on sliders 13 to 15: drag 22 gives k = 2 and slider
            // 14.
            const double k = bd - 20;
            bv = nearest_whole(shared_slider(static_cast<int>(std::clamp(k, 1.0, 3.0)) + 12));
            if (eq(bv, 0))
                call_builtin(jsfx::builtins::sprintf, readout_string, lit_voice_off_readout, k);
            else
                call_builtin(jsfx::builtins::sprintf, readout_string,
                             bv > 0 ? lit_voice_up_readout : lit_voice_down_readout, k, bv);
        }
        // The start moves left by 6.3 units per character to keep the text centred on 248.6; ten
        // characters start at 185.6.
        draw_dot_matrix_text(readout_string, 248.6 - 6.3 * string_length(readout_string), 212, 2.1, 2);
    }

    if (bk_btn > 0) {  // the held push button sinks in
        call_builtin(jsfx::builtins::gfx_set, 0.0, 0.0, 0.0, 0.35);
        if (eq(bk_btn, 1))
            fill_circle(key_button_x, key_button_y, 8.5);
        else
            fill_circle(scale_button_x, scale_button_y, 8.5);
    }

    // 0 % turns the knob to -135 degrees, 50 % to 0 and 100 % to 135.
    blit_back_part(percent_angle(shared_slider(9)), mix_x, mix_y, 0, 0, 116, 116);
    // The voice knob pictures start at 128, 188 and 248 on the parts sheet; the DRY/WET knob is
    // next at 308.
    for (int k = 0; k < 3; ++k)
        blit_back_part(voice_knob_angle(shared_slider(13 + k)), voice_x[k], voice_y[k], 128 + 60 * k, 0, 52, 52);
    blit_back_part(percent_angle(shared_slider(18)), wet_x, wet_y, 308, 0, 52, 52);
    // A slide is one picture drawn at either of two x positions, the right one for on.
    blit_back_part(0, truth(shared_slider(10)) ? 263.435 : 247.98, 404.645, 376, 0, 47, 50);
    blit_back_part(0, truth(shared_slider(17)) ? 325.365 : 319.055, 584.84, 376, 64, 55, 39);

    if (truth(jsfx::script::load_shared(h_lock))) {  // a glow in added light, then the lamp itself
        constexpr double additive = 1;
        // The discs shrink from radius 19.3 to 9.1 and their light adds up, so the glow grows
        // stronger towards the middle.
        for (int j = 4; j >= 1; --j) {
            call_builtin(jsfx::builtins::gfx_set, 1.0, 0.62, 0.12, 0.1, additive);
            fill_circle(180.44, 576.07, 3.4 * j + 5.7);
        }
        call_builtin(jsfx::builtins::gfx_set, 1.0, 0.8, 0.3, 0.55, additive);
        fill_circle(180.44, 575, 6.8);
        // Back to normal blending, which the labels below rely on.
        gfx_mode = 0;
    }

    set_label_font(9.5);
    set_cream_color(0.85);
    static constexpr Label labels[] = {
        {lit_key, 348.7, 183.4},    {lit_scale, 349.3, 271.7}, {lit_mix, 207.5, 328.3},
        {lit_off, 211.6, 405.2},    {lit_on, 298.6, 405.2},    {lit_harmony, 255.1, 426.7},
        {lit_v1, 165.3, 519.5},     {lit_v2, 226.7, 519.5},    {lit_v3, 286.7, 519.5},
        {lit_dry_wet, 346.7, 519.5}, {lit_lock, 209, 577.2},   {lit_spread, 322.4, 610},
    };
    for (const Label& label : labels) draw_plate_label(label.x, label.y, label.text);

    set_label_font(8);
    set_cream_color(0.6);
    draw_plate_label(254.5, 168.7, lit_board_caption);
    set_display_font(11);
    set_gold_color(0.9);
    draw_plate_label(366, 662.5, lit_close);
}

void TOLVANEK_Program::handle_back_pointer() {
    // One call handles, in this order, a new press, a running drag or its release, the wheel, and
    // a press that opens the cover. The `SharedSlider` values below stand for the sliders
    // themselves: assigning to one changes the slider.
    const bool is_down = truth(down);
    SharedSlider mix = shared_slider(9);
    SharedSlider key = shared_slider(11);
    SharedSlider scale = shared_slider(12);
    SharedSlider wet = shared_slider(18);
    if (!is_down) bk_btn = 0;

    if (is_down && !truth(was_down) && !truth(ui_took) && truth(lsback)) {
        begin_control_press();
        // Set even if the press hits no control, so nothing on the face reacts behind the board.
        // It also stops the last block of this method from reopening the cover with the very press
        // that closes it just below.
        ui_took = 1;
        const bool twice = truth(dbl);
        int voice = -1;
        for (int k = 0; k < 3 && voice < 0; ++k)
            if (truth(hit_circle(voice_radius, voice_x[k], voice_y[k]))) voice = k;
        const bool over_mix = truth(hit_circle(mix_radius, mix_x, mix_y));
        if (truth(hit_case_part())) {
            lsback = 0;
        } else if (over_mix || voice >= 0) {
            const int number = over_mix ? 9 : 13 + voice;
            if (twice) {
                // A double click resets the value and starts no drag, so moving the held pointer
                // afterwards leaves the default in place.
                shared_slider(number) = over_mix ? mix_default : voice_default[voice];
                automate_slider(number);
            } else {
                drag = over_mix ? 20 : 21 + voice;
                // `acc` carries the unrounded value through the drag. Without it, moves too small
                // to change the rounded slider would be lost.
                acc = shared_slider(number);
            }
        } else if (truth(hit_circle(voice_radius, wet_x, wet_y))) {
            if (twice) {
                wet = wet_default;
                automate_slider(18);
            } else {
                drag = 24;
                acc = wet;
            }
        } else if (truth(hit_back_rect(228, 388, 57, 34))) {
            shared_slider(10) = toggled(shared_slider(10));
            automate_slider(10);
        } else if (truth(hit_back_rect(297, 572, 53, 27))) {
            shared_slider(17) = toggled(shared_slider(17));
            automate_slider(17);
        } else if (truth(hit_back_rect(174, 186, 20, 14))) {
            key = cycled(key, 1, 12);
            automate_slider(11);
        } else if (truth(hit_back_rect(174, 234, 20, 14))) {
            key = cycled(key, 11, 12);
            automate_slider(11);
        } else if (truth(hit_back_rect(212, 185, 108, 64))) {
            scale = std::min(7.0, (lx >= 266 ? 1 : 0) + 2 * std::floor((ly - 185) / 16));
            automate_slider(12);
        } else if (truth(hit_circle(button_radius, key_button_x, key_button_y))) {
            key = cycled(key, 1, 12);
            automate_slider(11);
            bk_btn = 1;
        } else if (truth(hit_circle(button_radius, scale_button_x, scale_button_y))) {
            scale = cycled(scale, 1, 8);
            automate_slider(12);
            bk_btn = 2;
        }
        // The drag below already runs in this same frame; starting from the press point makes its
        // first movement zero.
        mx0 = lx;
        my0 = ly;
    }

    if (is_down && drag >= 20) {
        // Moving right or up raises the value: 10 units right and 5 up give 15 times `fine`.
        dv = ((lx - mx0) - (ly - my0)) * fine;
        mx0 = lx;
        my0 = ly;
        double number;
        if (eq(drag, 20) || eq(drag, 24)) {
            number = eq(drag, 20) ? 9 : 18;
            // Limiting `acc` itself, not just the slider, makes the knob respond at once when the
            // pointer turns back after overshooting the end.
            acc = std::clamp(acc + 0.6 * dv, 0.0, 100.0);
            shared_slider(static_cast<int>(number)) = std::floor(acc * 10 + 0.5) / 10;
        } else {
            number = std::clamp(drag - 8, 13.0, 15.0);
            // Ten units of movement make one whole step at `fine` = 1; the slider receives only
            // whole numbers.
            acc = std::clamp(acc + 0.1 * dv, -12.0, 12.0);
            shared_slider(static_cast<int>(number)) = nearest_whole(acc);
        }
        automate_slider_by_number(number, 0);
    } else if (!is_down && drag >= 20) {
        // The second argument is 0 during the drag and 1 once here, at its end. The slider number
        // has to be worked out before `drag` is cleared.
        automate_slider_by_number(eq(drag, 20) ? 9 : eq(drag, 24) ? 18 : drag - 8, 1);
        drag = 0;
    }

    if (truth(lsback) && truth(mouse_wheel) && !truth(show_about) && !truth(pm_open)) {
        // One wheel notch is 120. The wheel is zeroed even if the pointer is over no control, so
        // the turn is not used again elsewhere.
        wd = mouse_wheel / 120;
        mouse_wheel = 0;
        int voice = -1;
        for (int k = 0; k < 3 && voice < 0; ++k)
            if (truth(hit_circle(voice_radius, voice_x[k], voice_y[k]))) voice = k;
        if (truth(hit_circle(mix_radius, mix_x, mix_y))) {
            mix = std::clamp(mix + 5 * wd * fine, 0.0, 100.0);
            automate_slider(9);
        } else if (voice >= 0) {
            SharedSlider v = shared_slider(13 + voice);
            v = std::clamp(nearest_whole(v) + wd, -12.0, 12.0);
            automate_slider(13 + voice);
        } else if (truth(hit_circle(voice_radius, wet_x, wet_y))) {
            wet = std::clamp(wet + 5 * wd * fine, 0.0, 100.0);
            automate_slider(18);
        } else if (truth(hit_back_rect(170, 179, 40, 79))) {
            // Only the wheel's direction counts for key and scale: a turn of several notches still
            // moves one step.
            key = cycled(key, wd > 0 ? 1 : 11, 12);
            automate_slider(11);
        } else if (truth(hit_back_rect(210, 179, 112, 79))) {
            scale = cycled(scale, wd > 0 ? 1 : 7, 8);
            automate_slider(12);
        }
    }

    // A press on a case zone from the face opens the cover; the face's own handlers stay out of it.
    if (is_down && !truth(was_down) && !truth(ui_took) && !truth(lsback) && truth(hit_case_part()) &&
        truth(back_img)) {
        // The press block above has already run with the cover closed, so the press that opens it
        // cannot also work a control on the board.
        lsback = 1;
        ui_took = 1;
    }
}
