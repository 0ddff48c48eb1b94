// The LED display in the plate's window: seven-segment digits for the detected note, its octave, the note
// after the pitch shift and the pitch setting, and the 31-step tuner gauge with its centre lamp and arrows.
//
// The tuner and ratio values are written by the audio thread while this runs; each is read whole, and a
// value that is no usable frequency or ratio (NaN, infinite, not above 0) counts as nothing detected or no
// shift, so no torn or broken value reaches a note, an octave or a gauge step.
#include <algorithm>
#include <cmath>

#include "effect/tolvanek_program.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/slots.h"

using jsfx::script::eq;
using jsfx::script::load_shared;
using jsfx::script::truth;

namespace {

// Paints the readout in layers of bars: numbers and letters become seven-bit masks, each mask
// becomes seven calls to draw_led_bar, and lit bars get a glow. draw_note_display must run before
// draw_tuner_gauge in a frame, because it leaves tg_on and the cents offset tg_c that the gauge
// turns into a step, a centre lamp and arrows. Unlit bars are painted faintly instead of skipped,
// so the dark display still shows its shape.
constexpr double digit_masks[9] = {63, 6, 91, 79, 102, 109, 125, 7, 127};
constexpr double nine_mask = 111;
constexpr double segment_bits[7] = {1, 2, 4, 8, 16, 32, 64};

bool usable(double v) { return std::isfinite(v) && v > 0; }

void set_lit_color(TOLVANEK_Program& p) { p.call_builtin(jsfx::builtins::gfx_set, 1.0, 0.72, 0.28, 1.0); }

}  // namespace

// Both the faint bar and the three glow layers use the amber set first; only the solid lit bar
// switches colour. The layers reach 1.8, 1.2 and 0.6 layout units past each edge and overlap. The
// bar itself is at least one pixel each way, so thin strokes survive a small scale.
void TOLVANEK_Program::draw_led_bar(double x0, double x1, double y0, double y1, double lit) {
    set_amber_color(0.07);
    if (truth(lit)) {
        // Drawn widest first, so the glow is densest near the bar.
        for (double e = 3; e >= 1; e -= 1) {
            const double g = 0.6 * e;
            call_builtin(jsfx::builtins::gfx_rect, screen_x(x0 - g), screen_y(y0 - g), (x1 - x0 + 2 * g) * sc,
                         (y1 - y0 + 2 * g) * sc);
        }
        set_lit_color(*this);
    }
    call_builtin(jsfx::builtins::gfx_rect, screen_x(x0), screen_y(y0), std::max(1.0, (x1 - x0) * sc),
                 std::max(1.0, (y1 - y0) * sc));
}

// Segment s lights when bit s of the mask is set, so the table order must match segment_bits: mask
// 6 lights entries 1 and 2, the two right bars, for the digit 1. With show at 0 the mask is
// ignored and all seven are drawn unlit. Returns the width, 0.52 of the height, without any gap.
double TOLVANEK_Program::draw_seven_segment_digit(double x, double y, double h, double mask, double show) {
    const double w = 0.52 * h, t = std::max(0.12 * h, 0.9);
    const struct {
        double x0, x1, y0, y1;
    } segments[7] = {
        {x + t, x + w - t, y, y + t},                  // top
        {x + w - t, x + w, y + t, y + h / 2},          // upper right
        {x + w - t, x + w, y + h / 2, y + h - t},      // lower right
        {x + t, x + w - t, y + h - t, y + h},          // bottom
        {x, x + t, y + h / 2, y + h - t},              // lower left
        {x, x + t, y + t, y + h / 2},                  // upper left
        {x + t, x + w - t, y + h / 2 - t / 2, y + h / 2 + t / 2},  // middle
    };
    const bool on = truth(show);
    for (int s = 0; s < 7; ++s) {
        const bool lit = on && jsfx::script::iand(mask, segment_bits[s]) != 0;
        draw_led_bar(segments[s].x0, segments[s].x1, segments[s].y0, segments[s].y1, lit ? 1 : 0);
    }
    return w;
}

// Whatever matches none of 0 to 8 comes out as a nine, so callers must pass a whole digit.
double TOLVANEK_Program::digit_segments(double d) {
    for (int k = 0; k < 9; ++k)
        if (eq(d, k)) return digit_masks[k];
    return nine_mask;
}

// k is the semitone above C, 0 to 11. The tests must stay in ascending order: a sharp shares the
// letter below it, so 6 (F sharp) passes k <= 4 and lands on F, and is_sharp supplies the sign.
double TOLVANEK_Program::note_letter_segments(double k) {
    if (k <= 1) return 57;    // C
    if (k <= 3) return 94;    // d
    if (k <= 4) return 121;   // E
    if (k <= 6) return 113;   // F
    if (k <= 8) return 61;    // G
    if (k <= 10) return 119;  // A
    return 124;               // b
}

double TOLVANEK_Program::is_sharp(double k) {
    return eq(k, 1) || eq(k, 3) || eq(k, 6) || eq(k, 8) || eq(k, 10) ? 1 : 0;
}

double TOLVANEK_Program::draw_sharp_sign(double x, double y, double s, double lit) {
    const double t = std::max(0.8, 0.14 * s);
    draw_led_bar(x + 0.22 * s, x + 0.22 * s + t, y, y + s, lit);
    draw_led_bar(x + 0.55 * s, x + 0.55 * s + t, y, y + s, lit);
    draw_led_bar(x, x + 0.8 * s, y + 0.3 * s, y + 0.3 * s + t, lit);
    draw_led_bar(x, x + 0.8 * s, y + 0.62 * s, y + 0.62 * s + t, lit);
    return 0.8 * s;
}

// Draws from the last digit leftwards, so `right` is the fixed edge and the result is the cursor
// left of what was drawn. For -3.25 with 2 decimals, n is 325: 5 and 2 are drawn, then the point,
// then 3, then the minus.
double TOLVANEK_Program::draw_seven_segment_number(double value, double decimals, double h, double right,
                                                   double top) {
    const double w = 0.52 * h, g = 0.2 * h;
    const double scaled = std::pow(10.0, decimals) * std::fabs(value);
    double n = std::floor(scaled + 0.5);
    // A number with no last digit would fill the loop's whole budget with nines.
    if (!std::isfinite(n)) return right;
    double cursor = right, count = 0;
    for (int pass = 0; pass < jsfx::script::max_loop_passes; ++pass) {
        // At least one digit is drawn, and zeros continue until one stands before the point: 0.05
        // with 2 decimals gives 5, 0, point, 0.
        if (count > 0 && n <= 0 && count > decimals) break;
        const double digit = jsfx::script::imod(n, 10);
        n = std::floor(n / 10);
        cursor -= w;
        draw_seven_segment_digit(cursor, top, h, digit_segments(digit), 1);
        cursor -= g;
        count += 1;
        if (eq(count, decimals) && decimals > 0) {
            draw_led_bar(cursor + 0.1 * g, cursor + 0.1 * g + 0.13 * h, top + 0.87 * h, top + h, 1);
            cursor -= g;
        }
    }
    // The second test drops the minus when the digits round to zero: -0.004 with 2 decimals scales
    // to 0.4 and shows 0.00.
    if (value < -0.0000001 && scaled >= 0.5) {
        cursor -= 0.75 * w;
        draw_led_bar(cursor, cursor + 0.6 * w, top + 0.44 * h, top + 0.56 * h, 1);
        cursor -= g;
    }
    return cursor;
}

void TOLVANEK_Program::draw_note_display() {
    // Each shared value is copied once into a local, so the value tested is the value used even if
    // the audio thread writes in between. The left channel wins when both report a note.
    const double left_on = load_shared(left.tun_on), right_on = load_shared(right.tun_on);
    const double left_f = load_shared(left.tun_f), right_f = load_shared(right.tun_f);
    const bool on = truth(left_on) || truth(right_on);
    const double f = truth(left_on) ? left_f : right_f;
    tg_on = on && usable(f) ? 1 : 0;
    tun_f = jsfx::script::store(f);
    if (truth(tg_on)) {
        // 440 Hz gives 69. At 450 Hz tg_m is about 69.39, so tg_n is 69 and tg_c about 39 cents;
        // rounding to the nearest note keeps tg_c between -50 and 50.
        tg_m = 12 * std::log2(tun_f / 440) + 69;
        tg_n = std::floor(tg_m + 0.5);
        tg_c = (tg_m - tg_n) * 100;
        // The last note outlives the signal: its segments go dark, but the sharp sign and the
        // digit positions stay where they were.
        tg_last = tg_n;
        tg_have = 1;
        const double ratio = load_shared(rr);
        const bool shifting = usable(ratio);
        tg_rs = truth(shared_slider(6)) && shifting && std::fabs(ratio - 1) > 0.0001 ? 1 : 0;
        // The shift is added to the unrounded pitch, so rounding happens once. From 69.39 a ratio
        // of 1.5 adds about 7.02 and gives note 76.
        tg_rn = shifting ? std::floor(tg_m + 12 * std::log2(ratio) + 0.5) : tg_n;
    }
    const double note = truth(tg_on) ? tg_n : tg_last;
    // Flooring keeps the semitone within 0 to 11 for negative notes too: -1 gives 11, where a
    // plain remainder would give -1. Note 69 gives semitone 9 and octave 4.
    tg_k = note - 12 * std::floor(note / 12);
    tg_o = std::floor(note / 12) - 1;
    tg_rk = tg_rn - 12 * std::floor(tg_rn / 12);
    tg_ro = std::floor(tg_rn / 12) - 1;
    tg_br = truth(tg_on) && truth(tg_rs) ? 1 : 0;
    // Letter 12.48, gap 3 and octave digit 6.24 make 21.72; a sharp adds 10. Only this group is
    // centred on 256, and the shifted note extends to its right. These widths must change together
    // with the advances below.
    tg_w = truth(is_sharp(tg_k)) ? 31.72 : 21.72;
    tg_x = 256 - tg_w / 2;
    tg_lit = tg_on;

    if (!truth(tg_have)) {
        draw_seven_segment_digit(250, 184, 24, 0, 0);
    } else {
        draw_seven_segment_digit(tg_x, 184, 24, note_letter_segments(tg_k), tg_lit);
        tg_x += 15.48;
        if (truth(is_sharp(tg_k))) {
            draw_sharp_sign(tg_x, 184, 9, tg_lit);
            tg_x += 10;
        }
        // Only one digit fits, so octave -1 shows as 0.
        draw_seven_segment_digit(tg_x, 196, 12, digit_segments(std::clamp(tg_o, 0.0, 9.0)), tg_lit);
        tg_x += 6.24;
        if (truth(tg_br)) {
            tg_x += 13;
            draw_led_bar(tg_x, tg_x + 1.6, 189, 208, 1);
            tg_x += 5;
            draw_seven_segment_digit(tg_x, 189, 19, note_letter_segments(tg_rk), 1);
            tg_x += 12.38;
            if (truth(is_sharp(tg_rk))) {
                draw_sharp_sign(tg_x, 189, 7.5, 1);
                tg_x += 7.5;
            }
            draw_seven_segment_digit(tg_x, 198, 10, digit_segments(std::clamp(tg_ro, 0.0, 9.0)), 1);
            tg_x += 8.7;
            draw_led_bar(tg_x, tg_x + 1.6, 189, 208, 1);
        }
    }

    // The pitch setting; a pitch of 0 shows nothing.
    const bool step = truth(shared_slider(2));
    // With steps on, halves round up before the sign is split off, so -1.5 shows as -1.
    tg_sv = step ? std::floor(shared_slider(1) + 0.5) : shared_slider(1);
    // 0.005 is the smallest size that two decimals round to something other than 0.00.
    if (std::fabs(tg_sv) >= 0.005) draw_seven_segment_number(tg_sv, step ? 0 : 2, 16, 197, 184);
}

void TOLVANEK_Program::draw_tuner_gauge() {
    if (!truth(tg_on)) {
        tg_in = 0;
        // No step has this number, so the whole gauge stays dark.
        tg_li = -99;
    } else {
        tg_in = std::fabs(tg_c) <= 3 ? 1 : 0;
        // Maps -50..50 cents onto steps 0..30, about 3.33 cents each: 0 cents gives 15, the
        // centre, and 39 cents gives 27.
        tg_li = std::clamp(std::floor((tg_c + 50) / 100 * 30 + 0.5), 0.0, 30.0);
    }
    // draw_tuner_arrow counts with this same `i`, so it must not be called inside this loop; the
    // glow loop uses its own `j` for that reason.
    for (i = 0; i < 31; i += 1) {
        // Steps run from 152 to 360, with step 15 exactly at 256.
        tgx = 152 + i * 104 / 15;
        tgh = eq(i, 15) ? 10 : 6.5;
        if (!eq(i, 15)) {
            draw_led_bar(tgx - 1.6, tgx + 1.6, 220.75, 227.25, eq(i, tg_li) ? 1 : 0);
            continue;
        }
        // The centre lamp lights within 3 cents even while the needle sits on a neighbouring step.
        if (eq(tg_li, 15) || truth(tg_in)) {
            call_builtin(jsfx::builtins::gfx_set, 0.3, 1.0, 0.45, 0.08);
            for (double j = 3; j >= 1; j -= 1)
                call_builtin(jsfx::builtins::gfx_rect, screen_x(tgx - 2.4 - 0.6 * j), screen_y(224 - tgh / 2 - 0.6 * j),
                             (4.8 + 1.2 * j) * sc, (tgh + 1.2 * j) * sc);
            call_builtin(jsfx::builtins::gfx_set, 0.45, 1.0, 0.55, 1.0);
        } else {
            call_builtin(jsfx::builtins::gfx_set, 0.3, 1.0, 0.45, 0.1);
        }
        call_builtin(jsfx::builtins::gfx_rect, screen_x(tgx - 2.4), screen_y(224 - tgh / 2), 4.8 * sc, tgh * sc);
    }
    // These limits complement the lamp's: at exactly 3 cents either way the lamp is lit and both
    // arrows are dark.
    tg_fl = truth(tg_on) && tg_c < -3 ? 1 : 0;
    tg_sh = truth(tg_on) && tg_c > 3 ? 1 : 0;
    draw_tuner_arrow(137, 144, -1, tg_fl);
    draw_tuner_arrow(375, 368, 1, tg_sh);
}

// direction is -1 for a tip on the left and 1 for one on the right, and makes the glow grow
// outwards at both ends. On the right arrow the third layer moves the tip from 375 to 377 and the
// base from 368 to 367.
void TOLVANEK_Program::draw_tuner_arrow(double tip_x, double base_x, double direction, double lit) {
    if (truth(lit)) {
        set_amber_color(0.1);
        for (i = 0; i < 3; i += 1)
            call_builtin(jsfx::builtins::gfx_triangle, screen_x(tip_x + direction * i), screen_y(224),
                         screen_x(base_x - direction * i / 2), screen_y(219 - i), screen_x(base_x - direction * i / 2),
                         screen_y(229 + i));
        set_lit_color(*this);
    } else {
        set_amber_color(0.08);
    }
    call_builtin(jsfx::builtins::gfx_triangle, screen_x(tip_x), screen_y(224), screen_x(base_x), screen_y(219),
                 screen_x(base_x), screen_y(229));
}
