// The pointer's way through one frame: the name editor hides it from everything but its own dialog,
// the prologue turns it into layout units and a press edge, the press goes to exactly one receiver
// (open dialog first, then the bars, then the face or back cover), and the hover picks the help line.
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::iand;
using jsfx::script::store;
using jsfx::script::truth;

namespace {

constexpr double hidden_pointer = -10000;
constexpr double fine_factor = 0.15;
constexpr double left_button = 1;
constexpr double control_key = 4;
constexpr double shift_key = 8;

}  // namespace

void TOLVANEK_Program::name_editor_guard() {
    name_mouse_x = mouse_x;
    name_mouse_y = mouse_y;
    name_mouse_cap = mouse_cap;
    if (name_edit_slot >= 0) {
        name_modal = 1;
        poll_name_keys();
    } else if (truth(name_release_wait)) {
        name_modal = 1;
    } else {
        name_modal = 0;
        return;
    }
    mouse_x = mouse_y = hidden_pointer;
    mouse_cap = 0;
    mouse_wheel = 0;
}

void TOLVANEK_Program::pointer_prologue() {
    lx = store((mouse_x - ox) / sc);
    ly = store((mouse_y - oy) / sc);
    const bool modifier = truth(iand(mouse_cap, control_key)) || truth(iand(mouse_cap, shift_key));
    fine = modifier ? fine_factor : 1;
    down = iand(mouse_cap, left_button);
    set_bar_metrics();
    press = jsfx::script::as_bool(truth(down) && !truth(was_down));
    ui_took = 0;
    alang_hot = -1;
    asite_hot = 0;
    asize_hot = -1;
    pm_hit_l = pm_hit_r = -1;
    pm_hit = -1;
    pm_hit_bin = 0;
    if (jsfx::script::eq(pm_open, 1) || jsfx::script::eq(pm_open, 3)) list_user_presets();
}

// The fixed geometry of the bars, menus and dialogs, in layout units; `u` scales the interface elements.
void TOLVANEK_Program::set_bar_metrics() {
    struct Metric {
        double TOLVANEK_Program::*variable;
        double value;
    };
    static constexpr double interface_unit = 4.0 / 3.0;
    static constexpr Metric metrics[] = {
        {&TOLVANEK_Program::hb_h, 34 * interface_unit},
        {&TOLVANEK_Program::pill_y, 7 * interface_unit},
        {&TOLVANEK_Program::pill_h, 20 * interface_unit},
        {&TOLVANEK_Program::nm_x, 12},
        {&TOLVANEK_Program::nm_w, 92},
        {&TOLVANEK_Program::ab_x, 110},
        {&TOLVANEK_Program::ab_w, 23 * interface_unit},
        {&TOLVANEK_Program::cp_x, 133 * interface_unit},
        {&TOLVANEK_Program::cp_w, 64 * interface_unit},
        {&TOLVANEK_Program::pf_x, 201.5 * interface_unit},
        {&TOLVANEK_Program::pf_w, 123 * interface_unit},
        {&TOLVANEK_Program::sv_x, 329 * interface_unit},
        {&TOLVANEK_Program::sv_w, 46 * interface_unit},
        {&TOLVANEK_Program::foot_y, 712},
        {&TOLVANEK_Program::hb_cx, 24},
        {&TOLVANEK_Program::hb_cy, 740},
        {&TOLVANEK_Program::pm_x, 148},
        {&TOLVANEK_Program::pm_y, 35.5 * interface_unit},
        {&TOLVANEK_Program::pm_lw, 128},
        {&TOLVANEK_Program::pm_rh, 22 * interface_unit},
        {&TOLVANEK_Program::pm_rw, 168 * interface_unit},
        {&TOLVANEK_Program::pm_bot, 760},
        {&TOLVANEK_Program::sm_x, 163 * interface_unit},
        {&TOLVANEK_Program::sm_w, 212 * interface_unit},
        {&TOLVANEK_Program::cf_x, 42 * interface_unit},
        {&TOLVANEK_Program::cf_y, 242 * interface_unit},
        {&TOLVANEK_Program::cf_w, 300 * interface_unit},
        {&TOLVANEK_Program::cf_h, 92 * interface_unit},
        {&TOLVANEK_Program::cf_cx, 174 * interface_unit},
        {&TOLVANEK_Program::cf_dx, 256 * interface_unit},
        {&TOLVANEK_Program::cf_by, 300 * interface_unit},
        {&TOLVANEK_Program::cf_bw, 74 * interface_unit},
        {&TOLVANEK_Program::cf_bh, 22 * interface_unit},
        {&TOLVANEK_Program::ax, 12 * interface_unit},
        {&TOLVANEK_Program::ay, 132 * interface_unit},
        {&TOLVANEK_Program::aw, 360 * interface_unit},
        {&TOLVANEK_Program::ah, 312 * interface_unit},
        {&TOLVANEK_Program::alang_x, 108 * interface_unit},
        {&TOLVANEK_Program::alang_y, 338 * interface_unit},
        {&TOLVANEK_Program::alang_w, 74 * interface_unit},
        {&TOLVANEK_Program::alang_h, 20 * interface_unit},
        {&TOLVANEK_Program::asize_y, 366 * interface_unit},
        {&TOLVANEK_Program::asw, 46 * interface_unit},
    };
    u = interface_unit;
    for (const Metric& m : metrics) this->*m.variable = m.value;
}

void TOLVANEK_Program::pointer_dispatch() { pointer_prologue(); }

double TOLVANEK_Program::hit_rect(double x, double y, double w, double h) {
    return jsfx::script::as_bool(lx >= x && lx < x + w && ly >= y && ly < y + h);
}

double TOLVANEK_Program::hit_circle(double r, double x, double y) {
    const double dx = lx - x, dy = ly - y;
    return jsfx::script::as_bool(dx * dx + dy * dy < r * r);
}
