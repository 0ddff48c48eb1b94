// The preset menu (`pm_open` 1) and the save menu (`pm_open` 2).
//
// The preset menu is a column of five categories with a submenu beside it that lists the hovered
// category's entries: hovering selects, the wheel scrolls a long submenu one entry per event, a press
// loads, applies, offers a delete, starts a new user preset or closes. The save menu offers replacing
// the current user preset or saving a new one. Lengths are layout units; `u` is the interface scale.
//
// Invariants:
// - The pointer code runs before the drawing in the same frame, so `pm_scroll` is already held inside
//   the submenu's range when the rows are drawn.
// - Row indices taken from the pointer never leave their panel, even where a division lands on the
//   panel's lower edge.
#include <algorithm>
#include <cmath>

#include "effect/tolvanek_program.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/slots.h"
#include "runtime/strings.h"

using jsfx::script::eq;
using jsfx::script::mem;
using jsfx::script::truth;

namespace {

// Rows 1 to 4 of the category column; row 0 is named by factory row 0 ("Default").
constexpr double category_labels[] = {TOLVANEK_Program::lit_factory, TOLVANEK_Program::lit_harmonizer,
                                      TOLVANEK_Program::lit_split, TOLVANEK_Program::lit_user};

constexpr int user_category = 4;
constexpr int category_rows = 5;

// The row of `offset` layout units into a panel of `rows` rows of height `row_h`.
double row_at(double offset, double row_h, double rows) {
    // With rows 20 units high and 5 rows, an offset of 99 gives row 4, and an offset of exactly
    // 100 would give 5, which the clamp brings back to 4. `rows` must be at least 1, because
    // std::clamp needs its lower bound not to exceed the upper one.
    return std::clamp(std::floor(offset / row_h), 0.0, rows - 1);
}

}  // namespace

// The tests run upward through the table, so they depend on the Harmonizer rows starting at
// `fc_harm`, before the Split rows at `fc_split`.
double TOLVANEK_Program::preset_category(double row) {
    if (eq(row, 0)) return 0;
    if (row < fc_harm) return 1;
    if (row < fc_split) return 2;
    return 3;
}

// Adding a submenu index to this row gives the factory row, so entry 0 of Harmonizer is `fc_harm`
// itself. Every category other than 1 and 2 gets `fc_split`, so callers must handle Default and
// User themselves.
double TOLVANEK_Program::category_first_preset(double category) {
    if (eq(category, 1)) return 1;
    if (eq(category, 2)) return fc_harm;
    return fc_split;
}

double TOLVANEK_Program::category_count(double category) {
    // Row 0 belongs to Default, so it is left out: with `fc_harm` 12 the entries are rows 1 to 11.
    if (eq(category, 1)) return fc_harm - 1;
    if (eq(category, 2)) return fc_nharm;
    if (eq(category, 3)) return fc_nsplit;
    if (eq(category, user_category)) {
        list_user_presets();
        // The save entry has index `pm_un`, right after the last used slot, so the User submenu is
        // not empty even without presets.
        return pm_un + 1;
    }
    return 0;
}

double TOLVANEK_Program::user_preset_label(double slot, double dest) {
    user_preset_name(slot, dest);
    if (string_length(dest) == 0) format_into(dest, lit_user_format, slot + 1);
    return dest;
}

// This only opens the editor. The slot is written when the name is committed, and
// `store_named_preset` checks again then that it is still free.
void TOLVANEK_Program::save_as_new_preset() {
    const double slot = first_free_user_slot();
    if (slot >= 0) edit_preset_name(slot);
}

double TOLVANEK_Program::by_language(double russian, double english) {
    return truth(help_lang) ? russian : english;
}

// `value` may also be a string handle when the format expects text, as with the preset name in the
// replace row.
void TOLVANEK_Program::format_into(double dest, double format, double value) {
    double* args[3] = {&dest, &format, &value};
    jsfx::builtins::sprintf(*this, 3, args);
}

void TOLVANEK_Program::place_submenu() {
    // With `pm_bot` 400, `pm_y` 40 and `pm_rh` 20, floor(354 / 20) allows 17 rows, so 30 entries
    // show 17. The minimum of 3 can exceed `pm_n`, which is why callers use the smaller of the two
    // as the number of rows shown.
    pm_vis = std::max(3.0, std::min(pm_n, std::floor((pm_bot - pm_y - 6) / pm_rh)));
    // The submenu starts level with its category row but moves up when it would pass the bottom
    // limit. In the same example category 4 would start at 123, while 17 rows must start at 57 to
    // end 3 units above `pm_bot`.
    pm_ry = std::min(pm_y + 3 + pm_cat * pm_rh, pm_bot - 3 - pm_vis * pm_rh);
}

// ---- pointer ----

void TOLVANEK_Program::preset_menu_pointer() {
    // `pm_cat` changes only while the pointer is over the column, so the submenu stays in place
    // when the pointer moves across to it.
    if (truth(hit_rect(pm_x, pm_y + 3, pm_lw, category_rows * pm_rh))) {
        pm_hit_l = row_at(ly - pm_y - 3, pm_rh, category_rows);
        // A scroll position belongs to one category's list and means nothing in another.
        if (!eq(pm_hit_l, pm_cat)) pm_scroll = 0;
        pm_cat = pm_hit_l;
    }
    // The order matters: `place_submenu` reads `pm_cat` and `pm_n`, and the scroll limit below
    // needs the `pm_vis` it sets.
    pm_n = category_count(pm_cat);
    place_submenu();
    // A list shorter than `pm_vis` gives a negative limit, such as 2 - 3 = -1, so the outer max
    // has to come last to return 0.
    pm_scroll = std::max(0.0, std::min(pm_scroll, pm_n - pm_vis));
    const double shown = std::min(pm_n, pm_vis);
    const bool user = eq(pm_cat, user_category);
    if (truth(hit_rect(pm_x + pm_lw, pm_ry, pm_rw, shown * pm_rh))) {
        // The hit is an index into the whole list, not the visible row: row 2 at scroll 5 is entry
        // 7.
        pm_hit_r = row_at(ly - pm_ry, pm_rh, shown) + pm_scroll;
        if (user && pm_hit_r < pm_un) pm_hit_bin = jsfx::script::as_bool(lx >= pm_x + pm_lw + pm_rw - 24 * u);
        if (mouse_wheel != 0 && !std::isnan(mouse_wheel)) {
            // Only the wheel's sign counts. `pm_hit_r` is not recomputed, so a press in the same
            // frame acts on the entry that was under the pointer before the step.
            const double step = mouse_wheel > 0 ? 1 : -1;
            pm_scroll = std::max(0.0, std::min(pm_scroll - step, pm_n - pm_vis));
        }
    }
    // The wheel is consumed even when the pointer is outside the submenu.
    mouse_wheel = 0;

    // A press on category rows 1 to 4 matches none of the branches below, so it leaves the menu
    // open with that category selected.
    if (!truth(press)) return;
    if (pm_hit_l == 0) {
        load_factory_preset(0);
        pm_open = 0;
    } else if (pm_hit_r >= 0) {
        if (user && pm_hit_r < pm_un) {
            // Used slots can have gaps, so the list maps entry to slot: with slots 0, 3 and 7 in
            // use, entry 1 is slot 3.
            const double slot = mem(*this, pm_ulist + pm_hit_r);
            if (truth(pm_hit_bin)) {
                // Nothing is deleted yet: `pm_del` hands the slot to the confirmation, which
                // deletes it on its own press.
                pm_del = slot;
                pm_open = 3;
            } else {
                pm_k = slot;
                apply_snapshot(snap_user + pm_k);
                preset_current = snap_user + pm_k;
                pm_open = 0;
                open_back_for_harmony();
            }
        } else if (user) {
            // Closing here covers a full bank too, where `save_as_new_preset` returns without
            // opening the editor.
            pm_open = 0;
            save_as_new_preset();
        } else {
            load_factory_preset(category_first_preset(pm_cat) + pm_hit_r);
            pm_open = 0;
        }
    } else if (pm_hit_l < 1) {
        pm_open = 0;  // outside both panels
    }
}

void TOLVANEK_Program::save_menu_pointer() {
    if (truth(hit_rect(sm_x, pm_y + 3, sm_w, 2 * pm_rh))) pm_hit = row_at(ly - pm_y - 3, pm_rh, 2);
    if (!truth(press)) return;
    // The menu is offered only while a user preset is current; a row never names any other slot.
    if (pm_hit == 0 && truth(current_is_user_preset())) edit_preset_name(preset_current - snap_user);
    if (pm_hit == 1) save_as_new_preset();
    // Any press closes the menu, whether it hits a row, misses both or finds the bank full.
    pm_open = 0;
}

// ---- drawing ----

void TOLVANEK_Program::draw_panel(double x, double y, double w, double h) {
    call_builtin(jsfx::builtins::gfx_set, 0.0, 0.0, 0.0, 0.45);
    // The shadow is drawn first, so the panel covers it except for 3 units at the right and 7 at
    // the bottom.
    draw_pill(x + 3, y + 5, w, h + 2, 6 * u);
    set_rgb255(28, 29, 33);
    draw_pill(x, y, w, h, 6 * u);
}

void TOLVANEK_Program::draw_menu_item(double label, double hover, double current, double x, double y, double w,
                                      double disabled) {
    if (truth(hover)) {
        set_rgb255(62, 64, 70);
        call_builtin(jsfx::builtins::gfx_rect, screen_x(x + 2), screen_y(y), (w - 4) * sc, pm_rh * sc);
    }
    // `current` doubles as the bold flag. For the colour, `disabled` takes precedence over it.
    set_ui_font(11, current);
    if (truth(disabled))
        set_rgb255(96, 99, 106);
    else if (truth(current))
        set_rgb255(236, 200, 112);
    else
        set_rgb255(214, 216, 220);
    // A long preset name stops short of the row's right end, where user rows show the delete mark.
    draw_panel_text_clipped(x + 12 * u, y + pm_rh / 2, x + w - 24 * u, label);
}

// The text is centred vertically on `y` using its measured height, so the font must be set before
// the call.
void TOLVANEK_Program::draw_panel_text_clipped(double x, double y, double right, double text) {
    double width = 0, height = 0;
    measure_string(text, width, height);
    gfx_x = jsfx::script::store(screen_x(x));
    gfx_y = jsfx::script::store(screen_y(y) - height / 2);
    call_builtin(jsfx::builtins::gfx_drawstr, text, 0.0, screen_x(right), gfx_y + height);
}

void TOLVANEK_Program::draw_waste_bin() {
    if (truth(pm_hit_bin))
        call_builtin(jsfx::builtins::gfx_set, 0.85, 0.27, 0.22, 1.0);
    else
        set_rgb255(140, 144, 152);
    // Offsets and sizes are in multiples of `u`, measured from the mark's centre.
    struct Part {
        double x, y, w, h;
        bool min_w, min_h;  // the side never falls below one pixel
    };
    static constexpr Part parts[] = {
        {-4.5, -4, 9, 1.2, false, true},    // lid
        {-1.5, -5.5, 3, 1.5, false, true},  // handle
        {-3.5, -2.5, 1.2, 7, true, false},  // left wall
        {2.3, -2.5, 1.2, 7, true, false},   // right wall
        {-3.5, 3.5, 7, 1.2, false, true},   // bottom
        {-0.6, -1.5, 1.2, 4.5, true, false},  // middle rib
    };
    for (const Part& part : parts) {
        // At half a pixel per unit the 1.2-unit lid would be 0.6 pixels thick and vanish, so the
        // thin side of each part is raised to 1.
        const double w = part.w * u * sc, h = part.h * u * sc;
        call_builtin(jsfx::builtins::gfx_rect, screen_x(pm_bx + part.x * u), screen_y(pm_by + part.y * u),
                     part.min_w ? std::max(1.0, w) : w, part.min_h ? std::max(1.0, h) : h);
    }
}

void TOLVANEK_Program::draw_preset_menus() {
    if (eq(pm_open, 1)) draw_preset_menu();
    if (eq(pm_open, 2)) draw_save_menu();
}

void TOLVANEK_Program::draw_preset_menu() {
    draw_panel(pm_x, pm_y, pm_lw, category_rows * pm_rh + 6);
    // The lower bound is strict because `preset_default` itself has its own row in the column.
    const bool factory_current = preset_default < preset_current && preset_current < preset_default + num_fact;
    for (int row = 0; row < category_rows; ++row) {
        pm_yy = pm_y + 3 + row * pm_rh;
        // A dimmer fill marks the open category while the pointer is elsewhere; a hovered row gets
        // its fill from `draw_menu_item`.
        if (eq(row, pm_cat) && row > 0 && !eq(row, pm_hit_l)) {
            set_rgb255(48, 50, 56);
            call_builtin(jsfx::builtins::gfx_rect, screen_x(pm_x + 2), screen_y(pm_yy), (pm_lw - 4) * sc, pm_rh * sc);
        }
        bool current = false;
        if (row == 0)
            current = eq(preset_current, preset_default);
        else if (row < user_category)
            current = factory_current && eq(preset_category(preset_current - preset_default), row);
        else
            current = truth(current_is_user_preset());
        const double label = row == 0 ? mem(*this, fact_nm) : category_labels[row - 1];
        draw_menu_item(label, jsfx::script::as_bool(eq(row, pm_hit_l)), current, pm_x, pm_yy, pm_lw, 0);
        if (row >= 1) {
            // `draw_menu_item` leaves the font bold after a current row, so the mark sets the
            // regular weight again.
            set_ui_font(11, 0);
            set_rgb255(140, 144, 152);
            draw_panel_text(pm_x + pm_lw - 14 * u, pm_yy + pm_rh / 2, lit_submenu_mark);
        }
    }

    pm_n = category_count(pm_cat);
    // Default has no entries and therefore no submenu.
    if (!(pm_n > 0)) return;
    place_submenu();
    // The drawn panel starts 2 units right of the clickable area and is 2 units narrower, so both
    // end at the same right edge.
    pm_rx = pm_x + pm_lw + 2;
    pmr_w = pm_rw - 2;
    const double shown = std::min(pm_n, pm_vis);
    draw_panel(pm_rx, pm_ry - 3, pmr_w, shown * pm_rh + 6);
    const bool user = eq(pm_cat, user_category);
    const int32_t rows = jsfx::script::loop_count(shown);
    for (int32_t r = 0; r < rows; ++r) {
        pm_kk = pm_scroll + r;
        pm_yy = pm_ry + r * pm_rh;
        const double hover = jsfx::script::as_bool(eq(pm_kk, pm_hit_r));
        if (!user) {
            const double row = category_first_preset(pm_cat) + pm_kk;
            draw_menu_item(mem(*this, fact_nm + row), hover, eq(preset_current, preset_default + row), pm_rx, pm_yy,
                           pmr_w, 0);
        } else if (pm_kk < pm_un) {
            // `un_string` is reused for every user row, so each label must be drawn before the
            // next one is built.
            pm_k = mem(*this, pm_ulist + pm_kk);
            draw_menu_item(user_preset_label(pm_k, un_string), hover, eq(preset_current, snap_user + pm_k), pm_rx,
                           pm_yy, pmr_w, 0);
            if (truth(hover)) {
                // The mark spans about 9.5 to 18.5 `u` from the right edge, inside the 24 `u`
                // strip that the pointer code treats as the bin.
                pm_bx = pm_rx + pmr_w - 14 * u;
                pm_by = pm_yy + pm_rh / 2;
                draw_waste_bin();
            }
        } else {
            if (first_free_user_slot() < 0) {
                format_into(un_string, lit_bank_full, num_user);
                draw_menu_item(un_string, 0, 0, pm_rx, pm_yy, pmr_w, 1);
            } else {
                draw_menu_item(lit_save_current_as_new, hover, 0, pm_rx, pm_yy, pmr_w, 0);
            }
            // The separator above the save entry is needed only when presets are listed before it.
            if (pm_un > 0) {
                set_rgb255(60, 62, 68);
                call_builtin(jsfx::builtins::gfx_rect, screen_x(pm_rx + 8), screen_y(pm_yy), (pmr_w - 16) * sc,
                             std::max(1.0, sc));
            }
        }
    }

    // With 30 entries and 17 visible the scroll runs from 0 to 13: the upper arrow is missing at 0
    // and the lower one at 13.
    if (pm_n > pm_vis) {
        set_rgb255(140, 144, 152);
        tx_ = pm_rx + pmr_w / 2;
        if (pm_scroll > 0)
            call_builtin(jsfx::builtins::gfx_triangle, screen_x(tx_ - 4 * u), screen_y(pm_ry + u),
                         screen_x(tx_ + 4 * u), screen_y(pm_ry + u), screen_x(tx_), screen_y(pm_ry - 3 * u));
        if (pm_scroll < pm_n - pm_vis) {
            const double b = pm_ry + pm_vis * pm_rh;
            call_builtin(jsfx::builtins::gfx_triangle, screen_x(tx_ - 4 * u), screen_y(b - u), screen_x(tx_ + 4 * u),
                         screen_y(b - u), screen_x(tx_), screen_y(b + 3 * u));
        }
    }
}

void TOLVANEK_Program::draw_save_menu() {
    draw_panel(sm_x, pm_y, sm_w, 2 * pm_rh + 6);
    // The slot is derived from `preset_current`, so a user preset must be current here. The name
    // needs its own string because `un_string` receives the formatted row.
    user_preset_label(preset_current - snap_user, name_label_string);
    format_into(un_string, lit_replace_format, name_label_string);
    draw_menu_item(un_string, jsfx::script::as_bool(pm_hit == 0), 0, sm_x, pm_y + 3, sm_w, 0);
    // A full bank greys the second row and suppresses its hover fill, matching the press, which
    // then does nothing but close the menu.
    const bool full = first_free_user_slot() < 0;
    draw_menu_item(lit_save_as_new, jsfx::script::as_bool(pm_hit == 1 && !full), 0, sm_x, pm_y + 3 + pm_rh, sm_w,
                   jsfx::script::as_bool(full));
}
