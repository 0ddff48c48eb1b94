// The preset-name editor (a modal dialog laid out in window pixels) and the delete confirmation
// (`pm_open` 3, laid out in layout units like the menus).
//
// The editor opens for one user slot, takes the keys of the drawing context's queue at the start of
// every frame (the draw section hides the pointer from everything else meanwhile) and closes with
// Return or Save, which names the slot and stores the current settings into it at the end of the same
// frame, or with Escape, Cancel or a click outside, which changes nothing. A new preset never takes a
// slot that another pedal filled while the editor was open.
//
// Invariants:
// - `pt_pos` and `pt_view` are byte indices at character boundaries of `#name_edit`, and
//   `pt_view` <= `pt_pos` after every layout.
// - `#name_edit` never holds more than `user_name_len` - 1 bytes: insertion refuses whole characters.
// - Every loop stops after 1,048,576 passes.
#include <algorithm>
#include <cmath>

#include "effect/tolvanek_program.h"
#include "runtime/builtins_math.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/slots.h"
#include "runtime/strings.h"

using jsfx::script::eq;
using jsfx::script::truth;

namespace {

constexpr double dialog_font = 19;
constexpr int32_t max_steps = jsfx::script::max_loop_passes;
constexpr int user_slots = 98;

// Host key codes: multi-character codes read big-endian, each named key in both byte orders.
constexpr double key_escape = 27, key_return = 13, key_backspace = 8, key_delete_char = 127;
constexpr double key_left[] = {1818584692, 1952867692};   // "left", "tfel"
constexpr double key_right[] = {1919379572, 1952999282};  // "rght", "thgr"
constexpr double key_home[] = {1752132965, 1701670760};   // "home", "emoh"
constexpr double key_end[] = {6647396, 6581861};          // "end", "dne"
constexpr double key_delete[] = {6579564, 7103844};       // "del", "led"
constexpr double key_up[] = {30064, 28789};               // "up", "pu"
constexpr double first_function_key = 26161, last_function_key = 26172;  // "f1" upward

bool is_key(double key, const double (&codes)[2]) { return eq(key, codes[0]) || eq(key, codes[1]); }

// The bits of `mouse_cap` as an integer; a value outside the 32-bit range holds no button.
int32_t button_bits(double cap) { return cap >= 0 && cap < 2147483648.0 ? static_cast<int32_t>(cap) : 0; }

bool is_continuation_byte(double byte) { return byte >= 128 && byte <= 191; }

}  // namespace

// ---- opening and closing ----

double TOLVANEK_Program::edit_preset_name(double slot) {
    // The slot indexes the name table and a snapshot row when the name is stored: only user slots.
    if (!(slot >= 0 && slot < user_slots && slot == std::floor(slot))) return 0;
    name_edit_slot = slot;
    name_edit_new = truth(user_row_used(slot)) ? 0 : 1;
    pm_open = 0;
    user_preset_name(slot, name_edit_string);
    pt_pos = string_length(name_edit_string);
    pt_view = 0;
    name_edit_fresh = 1;
    gfx_hq_keys = 1;
    // Keys typed while the editor was closed went to the host as well; they must not turn up in the name.
    for (int32_t n = 0; n < max_steps && call_builtin(jsfx::builtins::gfx_getchar, 0.0) > 0; ++n) {
    }
    return 1;
}

double TOLVANEK_Program::begin_name_edit(double slot) { return edit_preset_name(slot); }

void TOLVANEK_Program::caret_to_end() {
    pt_pos = string_length(name_edit_string);
    pt_view = 0;
}

void TOLVANEK_Program::commit_name_edit() {
    if (!(name_edit_slot >= 0)) return;
    name_saved_slot = name_edit_slot;
    name_edit_slot = -1;
}

void TOLVANEK_Program::store_named_preset() {
    double slot = name_saved_slot;
    name_saved_slot = -1;
    if (truth(name_edit_new)) {
        // The slot was free when the editor opened, but another pedal of this process or of another one
        // may have saved into it since: the bank takes the files over first, and the new preset goes to
        // the next free slot rather than over that one. With the bank full nothing is stored.
        name_edit_new = 0;
        sync_user_bank();
        if (truth(user_row_used(slot))) slot = first_free_user_slot();
        if (slot < 0) return;
    }
    if (string_length(name_edit_string) == 0) format_into(name_edit_string, lit_user_format, slot + 1);
    set_user_preset_name(slot, name_edit_string);
    store_snapshot(snap_user + slot);
    preset_current = snap_user + slot;
    save_user_slot(slot);
}

// ---- keys ----

void TOLVANEK_Program::poll_name_keys() {
    for (int32_t n = 0; n < max_steps && name_edit_slot >= 0; ++n) {
        const double key = call_builtin(jsfx::builtins::gfx_getchar, 0.0);
        if (!(key > 0)) break;
        if (eq(key, key_escape))
            name_edit_slot = -1;
        else if (eq(key, key_return))
            commit_name_edit();
        else
            edit_name_key(name_edit_string, key, user_name_len);
    }
}

void TOLVANEK_Program::edit_name_key(double str, double key, double limit) {
    const double length = string_length(str);
    if (is_key(key, key_left)) {
        pt_pos = prev_char_start(str, pt_pos);
    } else if (is_key(key, key_right)) {
        pt_pos = next_char_start(str, pt_pos);
    } else if (is_key(key, key_home)) {
        pt_pos = 0;
    } else if (is_key(key, key_end)) {
        pt_pos = length;
    } else if (eq(key, key_backspace)) {
        if (pt_pos > 0) {
            const double start = prev_char_start(str, pt_pos);
            delete_substring(str, start, pt_pos);
            pt_pos = start;
        }
    } else if (is_key(key, key_delete) || eq(key, key_delete_char)) {
        if (pt_pos < length) delete_substring(str, pt_pos, next_char_start(str, pt_pos));
    } else if (is_key(key, key_up) || (key >= first_function_key && key <= last_function_key)) {
        // no meaning in a one-line field
    } else {
        insert_name_char(str, key, limit);
    }
}

void TOLVANEK_Program::insert_name_char(double str, double code, double limit) {
    if (!(code >= 32) || code > 1114111 || eq(code, 127) || (code >= 55296 && code <= 57343)) return;
    code = std::floor(code);
    const int n = code < 128 ? 1 : code < 2048 ? 2 : code < 65536 ? 3 : 4;
    if (limit <= string_length(str) + n) return;

    double bytes[4];
    if (n == 1) {
        bytes[0] = code;
    } else if (n == 2) {
        bytes[0] = 192 + std::floor(code / 64);
        bytes[1] = 128 + std::fmod(code, 64);
    } else if (n == 3) {
        bytes[0] = 224 + std::floor(code / 4096);
        bytes[1] = 128 + std::fmod(std::floor(code / 64), 64);
        bytes[2] = 128 + std::fmod(code, 64);
    } else {
        bytes[0] = 240 + std::floor(code / 262144);
        bytes[1] = 128 + std::fmod(std::floor(code / 4096), 64);
        bytes[2] = 128 + std::fmod(std::floor(code / 64), 64);
        bytes[3] = 128 + std::fmod(code, 64);
    }
    copy_string(pt_char_string, empty_literal);
    for (int b = 0; b < n; ++b) {
        format_char(pt_byte_string, bytes[b]);
        append_string(pt_char_string, pt_byte_string);
    }

    copy_substring(pt_tail_string, str, pt_pos, string_length(str) - pt_pos);
    set_string_length(str, pt_pos);
    append_string(str, pt_char_string);
    append_string(str, pt_tail_string);
    pt_pos += n;
}

double TOLVANEK_Program::prev_char_start(double str, double index) {
    double i = std::max(0.0, index - 1);
    for (int32_t n = 0; n < max_steps && i > 0 && is_continuation_byte(string_char(str, i)); ++n) i -= 1;
    return i;
}

double TOLVANEK_Program::next_char_start(double str, double index) {
    const double length = string_length(str);
    double i = std::min(index + 1, length);
    for (int32_t n = 0; n < max_steps && i < length && is_continuation_byte(string_char(str, i)); ++n) i += 1;
    return i;
}

// ---- strings ----

void TOLVANEK_Program::copy_substring(double dest, double src, double from, double count) {
    double* args[4] = {&dest, &src, &from, &count};
    jsfx::builtins::strcpy_substr(*this, 4, args);
}

void TOLVANEK_Program::set_string_length(double str, double length) { jsfx::builtins::str_setlen(*this, &str, &length); }

double TOLVANEK_Program::measure_substring(double str, double from, double to) {
    copy_substring(pt_measure_string, str, from, to - from);
    double width = 0, height = 0;
    measure_string(pt_measure_string, width, height);
    return width;
}

void TOLVANEK_Program::delete_substring(double str, double from, double to) {
    copy_substring(pt_tail_string, str, to, string_length(str) - to);
    set_string_length(str, from);
    append_string(str, pt_tail_string);
}

// ---- the field ----

void TOLVANEK_Program::scroll_name_field(double str, double width) {
    const double length = string_length(str);
    pt_pos = std::min(pt_pos, length);
    pt_view = std::min(pt_view, pt_pos);
    for (int32_t n = 0; n < max_steps && pt_view < pt_pos && measure_substring(str, pt_view, pt_pos) > width; ++n)
        pt_view = next_char_start(str, pt_view);
    for (int32_t n = 0; n < max_steps && pt_view > 0; ++n) {
        const double c = prev_char_start(str, pt_view);
        if (measure_substring(str, c, length) > width) break;
        pt_view = c;
    }
    double end = pt_view;
    for (int32_t n = 0; n < max_steps && end < length; ++n) {
        const double next = next_char_start(str, end);
        if (measure_substring(str, pt_view, next) > width) break;
        end = next;
    }
    copy_substring(pt_visible_string, str, pt_view, end - pt_view);
    pt_caret_x = measure_substring(str, pt_view, pt_pos);
}

void TOLVANEK_Program::layout_name_field(double x, double y, double w, double h, double margin, double click,
                                         double click_x, double click_y, double str) {
    pt_fx = x;
    pt_fy = y;
    pt_fw = w;
    pt_fh = h;
    pt_pad = margin;
    const double width = std::max(1.0, pt_fw - 2 * pt_pad - 2);
    scroll_name_field(str, width);
    if (!truth(click) || !(click_x >= pt_fx && click_x < pt_fx + pt_fw && click_y >= pt_fy && click_y < pt_fy + pt_fh))
        return;
    const double length = string_length(str);
    const double offset = click_x - pt_fx - pt_pad;
    double caret = pt_view, previous = 0;
    for (int32_t n = 0; n < max_steps && caret < length; ++n) {
        const double next = next_char_start(str, caret);
        const double w_next = measure_substring(str, pt_view, next);
        if (!(offset >= (previous + w_next) / 2)) break;
        caret = next;
        previous = w_next;
    }
    pt_pos = caret;
    scroll_name_field(str, width);
}

// ---- the dialog ----

void TOLVANEK_Program::draw_name_dialog() {
    const double k = name_scale;
    const double W = std::min(340 * k, gfx_w - 24 * k), H = 128 * k;
    const double X = std::floor((gfx_w - W) / 2), Y = std::floor((gfx_h - H) / 2);
    gfx_dest = -1;

    call_builtin(jsfx::builtins::gfx_set, 0.0, 0.0, 0.0, 0.55);
    call_builtin(jsfx::builtins::gfx_rect, 0.0, 0.0, gfx_w, gfx_h);
    call_builtin(jsfx::builtins::gfx_set, 0.1, 0.12, 0.14, 1.0);
    call_builtin(jsfx::builtins::gfx_rect, X, Y, W, H);
    call_builtin(jsfx::builtins::gfx_set, 0.79, 0.64, 0.36, 1.0);
    call_builtin(jsfx::builtins::gfx_rect, X, Y, W, H, 0.0);

    call_builtin(jsfx::builtins::gfx_setfont, dialog_font, lit_arial, 14 * k);
    call_builtin(jsfx::builtins::gfx_set, 0.92, 0.92, 0.92, 1.0);
    gfx_x = X + 18 * k;
    gfx_y = Y + 13 * k;
    draw_string(by_language(lit_preset_name_ru, lit_preset_name_en));

    const double FX = X + 18 * k, FY = Y + 38 * k, FW = W - 36 * k, FH = 30 * k;
    call_builtin(jsfx::builtins::gfx_set, 0.05, 0.06, 0.07, 1.0);
    call_builtin(jsfx::builtins::gfx_rect, FX, FY, FW, FH);
    call_builtin(jsfx::builtins::gfx_set, 0.36, 0.39, 0.42, 1.0);
    call_builtin(jsfx::builtins::gfx_rect, FX, FY, FW, FH, 0.0);

    const bool left_down = (button_bits(mouse_cap) & 1) != 0;
    const bool click = left_down && !truth(name_mouse_down) && !truth(name_edit_fresh);
    layout_name_field(FX, FY, FW, FH, 9 * k, click, mouse_x, mouse_y, name_edit_string);

    if (string_length(name_edit_string) > 0) {
        call_builtin(jsfx::builtins::gfx_set, 0.95, 0.95, 0.95, 1.0);
        copy_string(name_show_string, pt_visible_string);
    } else {
        call_builtin(jsfx::builtins::gfx_set, 0.5, 0.53, 0.56, 1.0);
        copy_string(name_show_string, by_language(lit_enter_name_ru, lit_enter_name_en));
    }
    gfx_x = FX + 9 * k;
    gfx_y = FY + std::floor((30 * k - gfx_texth) / 2);
    call_builtin(jsfx::builtins::gfx_drawstr, name_show_string, 0.0, FX + FW - 8 * k, FY + 30 * k);

    double t = 0;
    jsfx::builtins::time_precise(*this, &t);
    if (std::fmod(std::floor(2 * t), 2) == 0) {
        call_builtin(jsfx::builtins::gfx_set, 0.79, 0.64, 0.36, 1.0);
        // A rectangle's size is floored to whole pixels: below full size a k-wide caret would vanish.
        call_builtin(jsfx::builtins::gfx_rect, FX + 9 * k + pt_caret_x, FY + 7 * k, std::max(1.0, k), 16 * k);
    }

    const double BW = 92 * k, BH = 26 * k, BY = Y + 88 * k;
    const double SX = X + W - 18 * k - BW, CX = SX - 100 * k;
    auto over = [&](double bx) { return mouse_x >= bx && mouse_x < bx + BW && mouse_y >= BY && mouse_y < BY + BH; };
    const bool save_hot = over(SX), cancel_hot = over(CX);
    const double lift_cancel = cancel_hot ? 0.06 : 0, lift_save = save_hot ? 0.08 : 0;
    call_builtin(jsfx::builtins::gfx_set, 0.22 + lift_cancel, 0.25 + lift_cancel, 0.28 + lift_cancel, 1.0);
    call_builtin(jsfx::builtins::gfx_rect, CX, BY, BW, BH);
    call_builtin(jsfx::builtins::gfx_set, 0.79 + lift_save, 0.64 + lift_save, 0.36 + lift_save, 1.0);
    call_builtin(jsfx::builtins::gfx_rect, SX, BY, BW, BH);

    auto caption = [&](double bx, double text) {
        double width = 0, height = 0;
        measure_string(text, width, height);
        gfx_x = bx + (BW - width) / 2;
        gfx_y = BY + (BH - height) / 2;
        draw_string(text);
    };
    call_builtin(jsfx::builtins::gfx_set, 0.95, 0.95, 0.95, 1.0);
    caption(CX, by_language(lit_cancel_ru, lit_cancel_en));
    call_builtin(jsfx::builtins::gfx_set, 0.08, 0.09, 0.1, 1.0);
    caption(SX, by_language(lit_save_ru, lit_save_en));

    if (!left_down) {
        name_edit_fresh = 0;
        return;
    }
    if (!click) return;
    const bool inside = mouse_x >= X && mouse_x < X + W && mouse_y >= Y && mouse_y < Y + H;
    if (save_hot)
        commit_name_edit();
    else if (cancel_hot || !inside)
        name_edit_slot = -1;
}

void TOLVANEK_Program::draw_name_dialog_step() {
    name_scale = std::max(0.5, sc);
    mouse_x = name_mouse_x;
    mouse_y = name_mouse_y;
    mouse_cap = name_mouse_cap;
    const bool editor_open = name_edit_slot >= 0;
    if (truth(name_modal) || editor_open) {
        mouse_wheel = 0;
        if (editor_open) draw_name_dialog();
    }
    if (name_saved_slot >= 0) store_named_preset();
    const bool still_open = name_edit_slot >= 0;
    gfx_hq_keys = still_open ? 1 : 0;
    const int32_t buttons = button_bits(mouse_cap);
    name_release_wait = ((truth(name_modal) || still_open) && (buttons & 67) != 0) ? 1 : 0;
    name_mouse_down = buttons & 1;
}

// ---- the delete confirmation ----

void TOLVANEK_Program::delete_confirm_pointer() {
    if (truth(hit_rect(cf_dx, cf_by, cf_bw, cf_bh)))
        pm_hit = 1;
    else if (truth(hit_rect(cf_cx, cf_by, cf_bw, cf_bh)))
        pm_hit = 0;
    else
        pm_hit = -1;
    mouse_wheel = 0;
    if (!truth(press)) return;
    if (pm_hit == 1) {
        delete_user_preset(pm_del);
        pm_open = 0;
    } else if (pm_hit == 0 || !truth(hit_rect(cf_x, cf_y, cf_w, cf_h))) {
        pm_open = 0;
    }
}

void TOLVANEK_Program::draw_delete_confirmation() {
    if (!eq(pm_open, 3)) return;
    call_builtin(jsfx::builtins::gfx_set, 0.0, 0.0, 0.0, 0.45);
    call_builtin(jsfx::builtins::gfx_rect, 0.0, 0.0, gfx_w, gfx_h);
    draw_panel(cf_x, cf_y, cf_w, cf_h);

    user_preset_label(pm_del, name_label_string);
    format_into(un_string, by_language(lit_delete_title_ru, lit_delete_title_en), name_label_string);
    set_ui_font(10, 1);
    set_rgb255(236, 200, 112);
    draw_panel_text_clipped(cf_x + 14 * u, cf_y + 20 * u, cf_x + cf_w - 14 * u, un_string);  // a long name stays inside
    set_ui_font(8.5, 0);
    set_rgb255(214, 216, 220);
    draw_panel_text(cf_x + 14 * u, cf_y + 40 * u, by_language(lit_delete_warning_ru, lit_delete_warning_en));

    if (pm_hit == 0)
        set_rgb255(62, 64, 70);
    else
        set_rgb255(48, 50, 56);
    draw_pill(cf_cx, cf_by, cf_bw, cf_bh, 6 * u);
    set_ui_font(9, 1);
    set_rgb255(214, 216, 220);
    draw_button_text(cf_cx + cf_bw / 2, cf_by + cf_bh / 2, by_language(lit_cancel_ru, lit_cancel_en));

    if (pm_hit == 1)
        call_builtin(jsfx::builtins::gfx_set, 0.8, 0.22, 0.18, 1.0);
    else
        call_builtin(jsfx::builtins::gfx_set, 0.68, 0.18, 0.15, 1.0);
    draw_pill(cf_dx, cf_by, cf_bw, cf_bh, 6 * u);
    call_builtin(jsfx::builtins::gfx_set, 1.0, 1.0, 1.0, 1.0);
    draw_button_text(cf_dx + cf_bw / 2, cf_by + cf_bh / 2, by_language(lit_delete_ru, lit_delete_en));
}
