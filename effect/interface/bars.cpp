// The top bar (product name, A/B slots, Copy, the preset field with its step arrows, Save) and the
// bottom bar (the "?" button and the help line), drawn over the face after the pointer code has run, so
// they always show this frame's state; and what a press on the top bar's pills does.
#include <algorithm>

#include "effect/tolvanek_program.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/gfx/hq_draw.h"
#include "runtime/slots.h"
#include "runtime/strings.h"

using jsfx::script::eq;
using jsfx::script::truth;

namespace {

// These numbers are string handles: sprintf and the copy functions write through them and the
// drawing functions read them back. A new one must differ from these and from 90010 to 90017 in
// controls.cpp, or two texts would overwrite each other.
constexpr double nmv_string = 90022;  // #nmv, the version line
constexpr double pn_string = 90023;   // #pn, the text of the preset field
constexpr double w1_string = 90020;   // #w1, the first line of a wrapped text
constexpr double w2_string = 90021;   // #w2, its second line

constexpr double blank = 32;
constexpr double active_text[] = {236, 200, 112};
constexpr double muted_text[] = {140, 144, 152};

}  // namespace

// ---- actions ----

void TOLVANEK_Program::top_bar_press() {
    // With u at 4/3 each arrow takes presses over 26.67 layout units at its end of the preset
    // field. The rectangles tested below come from set_bar_metrics, which pointer_prologue runs
    // before the press is handed out.
    const double arrow_w = 20 * u;
    if (truth(hit_rect(nm_x, 0, nm_w, hb_h))) {
        show_about = 1;
    } else if (truth(hit_rect(ab_x, pill_y, ab_w, pill_h))) {
        // Pressing the slot that is already active switches to the other one, so repeated presses
        // on one half flip between A and B.
        switch_ab(eq(ab_active, snap_a) ? snap_b : snap_a);
    } else if (truth(hit_rect(ab_x + ab_w, pill_y, ab_w, pill_h))) {
        switch_ab(eq(ab_active, snap_b) ? snap_a : snap_b);
    } else if (truth(hit_rect(cp_x, pill_y, cp_w, pill_h))) {
        copy_to_other_ab();
    } else if (truth(hit_rect(pf_x, pill_y, arrow_w, pill_h))) {
        // Both arrow zones lie inside the preset field, so they have to be tested before the whole
        // field; the other way round, a press on an arrow would open the menu.
        step_factory_preset(-1);
    } else if (truth(hit_rect(pf_x + pf_w - arrow_w, pill_y, arrow_w, pill_h))) {
        step_factory_preset(1);
    } else if (truth(hit_rect(pf_x, pill_y, pf_w, pill_h))) {
        open_preset_menu();
    } else if (truth(hit_rect(sv_x, pill_y, sv_w, pill_h))) {
        // A user preset leads to the save menu, which save_menu_pointer serves from the next frame
        // on while pm_open is 2. In the other cases a new preset is saved at once, with no menu.
        if (truth(current_is_user_preset())) {
            pm_open = 2;
        } else {
            save_as_new_preset();
        }
    }
}

// The arrows walk the factory table in order and wrap around; from a user preset (or none) either one
// goes back to "Default".
void TOLVANEK_Program::step_factory_preset(double direction) {
    double row = 0;
    if (preset_current >= preset_default) {
        const double r = preset_current - preset_default;
        // Adding num_fact before the modulus keeps its operand from going negative: from row 0
        // backwards, 0 + num_fact - 1 gives the last row, and from the last row forwards, num_fact
        // wraps to 0.
        row = jsfx::script::imod(direction < 0 ? r + num_fact - 1 : r + 1, num_fact);
    }
    load_factory_preset(row);
}

void TOLVANEK_Program::open_preset_menu() {
    // From the next frame dispatch_press hands the pointer to preset_menu_pointer, and
    // pointer_prologue lists the user presets on each frame while the menu is open.
    pm_open = 1;
    pm_scroll = 0;
    if (truth(current_is_user_preset())) {
        pm_cat = 4;
    } else if (preset_current > preset_default && preset_current < preset_default + num_fact) {
        pm_cat = preset_category(preset_current - preset_default);
    } else {
        pm_cat = 1;
    }
}

// ---- shared drawing functions ----

void TOLVANEK_Program::draw_pill(double x, double y, double w, double h, double r) {
    if (truth(gfx_hq)) {
        // The radius is held to half the shorter side, where the ends become full half circles.
        // Position and size arrive in layout units and leave in pixels.
        const double radius = std::min(std::min(w, h) * sc / 2, r * sc);
        call_builtin(jsfx::builtins::gfx_hq_rrect, screen_x(x), screen_y(y), w * sc, h * sc, radius);
        return;
    }
    // Without the smooth rectangle the shape is built from a tall and a wide rectangle that cross,
    // plus a disc in each corner. For h = 20u and r = 10u the wide one has no height left and the
    // discs alone round the ends.
    const double p = r * sc, sx = screen_x(x), sy = screen_y(y), pw = w * sc, ph = h * sc;
    call_builtin(jsfx::builtins::gfx_rect, sx + p, sy, pw - 2 * p, ph);
    call_builtin(jsfx::builtins::gfx_rect, sx, sy + p, pw, ph - 2 * p);
    for (const double cx : {sx + p, sx + pw - p - 1}) {
        for (const double cy : {sy + p, sy + ph - p - 1}) call_builtin(jsfx::builtins::gfx_circle, cx, cy, p, 1.0, 1.0);
    }
}

// One line centred between y1 and y2 when it fits, else split at the last blank that keeps the first
// line within the width; with no such blank the whole text goes on the first line, however wide.
void TOLVANEK_Program::draw_wrapped_text(double x, double y1, double y2, double width, double text) {
    const double limit = width * sc;
    double w = 0, h = 0;
    measure_string(text, w, h);
    if (w <= limit) {
        draw_panel_text(x, (y1 + y2) / 2, text);
        return;
    }
    double split = 0;
    const int32_t length = jsfx::script::loop_count(string_length(text));
    for (int32_t i = 0; i < length; ++i) {
        if (!eq(string_char(text, i), blank)) continue;
        // The prefix is only measured here. After the loop w1_string may hold a later prefix that
        // was too wide, which is why it is built again from split below.
        copy_prefix(w1_string, text, i);
        measure_string(w1_string, w, h);
        // The search goes on after a fit, so the last fitting blank wins. In "ab cd ef" the blanks
        // are at 2 and 5; if "ab cd" fits, split ends at 5 and the second line starts at 6, past
        // the blank.
        if (w <= limit) split = i;
    }
    // Zero stands for "no split found", so a blank at the very start of the text does not count as
    // one.
    if (split > 0) {
        copy_prefix(w1_string, text, split);
        double dest = w2_string, from = split + 1;
        jsfx::builtins::strcpy_from(*this, &dest, &text, &from);
        draw_panel_text(x, y1, w1_string);
        draw_panel_text(x, y2, w2_string);
    } else {
        draw_panel_text(x, y1, text);
    }
}

// The builtin takes its arguments by address; the by-value parameters here give constants and loop
// counters an address to pass.
void TOLVANEK_Program::copy_prefix(double dest, double text, double count) {
    jsfx::builtins::strncpy(*this, &dest, &text, &count);
}

// ---- the bars ----

void TOLVANEK_Program::draw_bars() {
    // Backgrounds and rules go first because the pills and texts are painted over them. The top
    // bar is slightly transparent at 0.93, so a little of the face shows through.
    call_builtin(jsfx::builtins::gfx_set, 18 / 255.0, 19 / 255.0, 22 / 255.0, 0.93);
    call_builtin(jsfx::builtins::gfx_rect, 0.0, 0.0, gfx_w, screen_y(hb_h));
    set_rgb255(18, 19, 22);
    call_builtin(jsfx::builtins::gfx_rect, 0.0, screen_y(foot_y), gfx_w, gfx_h - screen_y(foot_y) + 2);
    set_rgb255(60, 62, 68);
    // The rule scales with the window but stays at least one pixel thick, so it does not fade out
    // when sc drops below 1.
    call_builtin(jsfx::builtins::gfx_rect, 0.0, screen_y(hb_h), gfx_w, std::max(1.0, sc));
    call_builtin(jsfx::builtins::gfx_rect, 0.0, screen_y(foot_y), gfx_w, std::max(1.0, sc));
    draw_product_name();
    draw_ab_pills();
    draw_preset_field();
    draw_button_pill(sv_x, sv_w, 9, lit_save_en);
    draw_help_line();
}

// Copy and Save: a top-bar pill with its word centred in gold.
void TOLVANEK_Program::draw_button_pill(double x, double w, double font_size, double text) {
    set_rgb255(48, 50, 56);
    draw_pill(x, pill_y, w, pill_h, 10 * u);
    set_text_color(active_text);
    set_ui_font(font_size, 1);
    draw_button_text(x + w / 2, pill_y + pill_h / 2, text);
}

// The parameter binds to an array of exactly three values, so a colour of another length does not
// compile.
void TOLVANEK_Program::set_text_color(const double (&rgb)[3]) { set_rgb255(rgb[0], rgb[1], rgb[2]); }

void TOLVANEK_Program::draw_product_name() {
    // The size has a floor of 6 pixels, reached once sc falls below 0.4.
    call_builtin(jsfx::builtins::gfx_setfont, 5.0, lit_futura, std::max(6.0, 15 * sc), static_cast<double>('b'));
    set_gold_color(1);
    draw_panel_text(nm_x, pill_y + 8, product_literal);
    set_ui_font(7, 0);
    set_rgb255(150, 152, 158);
    call_builtin(jsfx::builtins::sprintf, nmv_string, lit_version_line, ls_ver_string);
    draw_panel_text(nm_x, pill_y + pill_h - 5, nmv_string);
}

void TOLVANEK_Program::draw_ab_pills() {
    const bool a_active = eq(ab_active, snap_a), b_active = eq(ab_active, snap_b);
    set_rgb255(34, 35, 40);
    draw_pill(ab_x, pill_y, 2 * ab_w, pill_h, 10 * u);
    set_rgb255(62, 64, 70);
    // The highlight is inset by 2u on each side, and its radius of 8u is the outer 10u less that
    // inset, so both outlines curve in parallel. It sits on the left half unless B is active.
    draw_pill(ab_x + (b_active ? ab_w : 0) + 2 * u, pill_y + 2 * u, ab_w - 4 * u, pill_h - 4 * u, 8 * u);
    set_ui_font(9, 1);
    const double mid = pill_y + pill_h / 2;
    set_text_color(a_active ? active_text : muted_text);
    draw_button_text(ab_x + ab_w / 2, mid, lit_letter_a);
    set_text_color(b_active ? active_text : muted_text);
    draw_button_text(ab_x + 1.5 * ab_w, mid, lit_letter_b);

    // The label names the target of the copy, which is the slot that is not active.
    draw_button_pill(cp_x, cp_w, 8.5, a_active ? lit_copy_to_b : lit_copy_to_a);
}

void TOLVANEK_Program::draw_preset_field() {
    const double mid = pill_y + pill_h / 2;
    set_rgb255(40, 42, 48);
    draw_pill(pf_x, pill_y, pf_w, pill_h, 6 * u);
    set_text_color(muted_text);
    set_ui_font(12, 1);
    // The arrows are centred 10u from the ends, the middle of the 20u zones that top_bar_press
    // tests.
    draw_button_text(pf_x + 10 * u, mid - 1, lit_arrow_left);
    draw_button_text(pf_x + pf_w - 10 * u, mid - 1, lit_arrow_right);

    set_ui_font(9, 1);
    set_rgb255(214, 216, 220);
    // A factory preset is numbered preset_default plus its row, and the name table at fact_nm is
    // indexed by that row.
    if (preset_current >= preset_default) {
        copy_string(pn_string, jsfx::script::mem(*this, fact_nm + preset_current - preset_default));
    } else if (truth(current_is_user_preset())) {
        user_preset_label(preset_current - snap_user, pn_string);
    } else {
        copy_string(pn_string, lit_no_preset);
    }
    pn_w = (pf_w - 58 * u) * sc;
    measure_string(pn_string, pn_tw, pn_th);
    // The name has 123u - 58u = 65u of room. A wider one gets a smaller font in proportion: at
    // 1.25 times the room, size 9 becomes 7.2. Centred 4u left of the middle it spans 25u to 90u,
    // clear of the left arrow's zone and of the triangle that starts at 93u.
    if (pn_tw > pn_w) set_ui_font(9 * pn_w / pn_tw, 1);
    draw_button_text(pf_x + pf_w / 2 - 4 * u, mid, pn_string);

    set_text_color(muted_text);
    const double right = pf_x + pf_w;
    call_builtin(jsfx::builtins::gfx_triangle, screen_x(right - 30 * u), screen_y(mid - 1.5 * u),
                 screen_x(right - 24 * u), screen_y(mid - 1.5 * u), screen_x(right - 27 * u), screen_y(mid + 2.5 * u));
}

void TOLVANEK_Program::draw_help_line() {
    const bool on = truth(help_on);
    if (on) {
        set_rgb255(214, 168, 60);
    } else {
        set_rgb255(70, 72, 78);
    }
    call_builtin(jsfx::builtins::gfx_circle, screen_x(hb_cx), screen_y(hb_cy), 10 * u * sc, 1.0, 1.0);
    if (on) {
        set_rgb255(30, 26, 18);
    } else {
        set_rgb255(150, 152, 158);
    }
    set_ui_font(12, 1);
    draw_button_text(hb_cx, hb_cy + 0.5, lit_question);
    if (!on) return;
    set_ui_font(10.5, 0);
    set_rgb255(214, 216, 220);
    // Both tables are indexed by the hint_id that update_hint chose, so a new hint number needs an
    // entry in each language.
    const double text = jsfx::script::mem(*this, (truth(help_lang) ? tip_r : tip_e) + hint_id);
    // The text is 456 units wide. A single line lands at 740, level with the button; two lines go
    // to 727 and 753.
    draw_wrapped_text(hb_cx + 22, foot_y + 15, foot_y + 41, 512 - hb_cx - 22 - 10, text);
}
