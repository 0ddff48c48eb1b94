// The pointer's way through one frame: the name editor hides it from everything but its own dialog,
// the prologue turns it into layout units and a press edge, the press goes to exactly one receiver
// (open dialog first, then the bars, then the face or back cover), and the hover picks the help line.
#include <span>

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
// The help button takes presses a little beyond its drawn disc.
constexpr double help_press_radius = 17;

// A hover zone of the help line. Circles leave out their rim, rectangles hold their left and top edges,
// open boxes hold no edge at all; the case zone is the jacks, the OPEN/CLOSE strip and the screws.
enum class Shape { circle, rect, open_box, case_part };
struct HintZone {
    Shape shape;
    double a, b, c, d;  // circle: radius, centre x, y; rect: x, y, w, h; open box: x0, x1, y0, y1
    double hint;
};

constexpr HintZone face_zones[] = {
    {Shape::rect, 129, 176, 256, 60, 8},             // display and tuner
    {Shape::circle, 66, 254.5, 311, 0, 0},           // PITCH knob
    {Shape::open_box, 186, 326, 383, 411, 1},        // STEP / FREE slide
    {Shape::open_box, 125.5, 193.5, 432, 532, 2},    // TUNE / OCT switch
    {Shape::circle, 44, 254.5, 481, 0, 3},           // OCTAVE knob
    {Shape::open_box, 318.5, 390.5, 432, 532, 4},    // PLAY / MIX switch
    {Shape::circle, 34, 156, 609, 0, 5},             // LOW CUT knob
    {Shape::rect, 130, 556, 52, 20, 5},              // and its readout
    {Shape::circle, 34, 357.5, 609, 0, 6},           // HIGH CUT knob
    {Shape::rect, 332, 556, 52, 20, 6},              // and its readout
    {Shape::circle, 44, 255.5, 618, 0, 7},           // footswitch
    {Shape::case_part, 0, 0, 0, 0, 10},              // open the back cover
};
constexpr double face_hint = 9;

constexpr HintZone back_zones[] = {
    {Shape::case_part, 0, 0, 0, 0, 11},              // close the back cover
    {Shape::circle, 34, 254.62, 328.385, 0, 12},     // MIX knob
    {Shape::rect, 228, 388, 57, 34, 13},             // HARMONY switch
    {Shape::circle, 16, 348.85, 206.63, 0, 14},      // KEY button
    {Shape::rect, 170, 179, 40, 79, 14},             // key letter and arrows
    {Shape::circle, 16, 349.12, 247.93, 0, 15},      // SCALE button
    {Shape::rect, 210, 179, 112, 79, 15},            // scale list
    {Shape::circle, 20, 165.775, 478.78, 0, 16},     // V1
    {Shape::circle, 20, 226.915, 478.68, 0, 16},     // V2
    {Shape::circle, 20, 286.69, 478.9, 0, 16},       // V3
    {Shape::circle, 20, 346.55, 479.585, 0, 17},     // DRY/WET
    {Shape::rect, 297, 572, 53, 27, 18},             // SPREAD switch
    {Shape::circle, 14, 180.44, 576.07, 0, 13},      // LOCK lamp
};
constexpr double back_hint = 19;

constexpr double help_button_hint = 135;

bool holds_pointer(TOLVANEK_Program& p, const HintZone& z) {
    switch (z.shape) {
        case Shape::circle: return truth(p.hit_circle(z.a, z.b, z.c));
        case Shape::rect: return truth(p.hit_rect(z.a, z.b, z.c, z.d));
        case Shape::open_box: return p.lx > z.a && p.lx < z.b && p.ly > z.c && p.ly < z.d;
        case Shape::case_part: return truth(p.hit_case_part());
    }
    return false;
}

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

void TOLVANEK_Program::pointer_dispatch() {
    pointer_prologue();
    dispatch_press();
    update_hint();
}

// An open dialog or menu owns the pointer every frame, pressed or not; otherwise a press goes to the
// bars first and reaches the face or back cover only when neither bar took it.
void TOLVANEK_Program::dispatch_press() {
    using jsfx::script::eq;
    if (truth(show_about)) {
        about_box_pointer();
    } else if (eq(pm_open, 1)) {
        preset_menu_pointer();
    } else if (eq(pm_open, 2)) {
        save_menu_pointer();
    } else if (eq(pm_open, 3)) {
        delete_confirm_pointer();
    } else if (!truth(press)) {
        return;
    } else if (ly < hb_h) {
        top_bar_press();
    } else if (truth(hit_circle(help_press_radius, hb_cx, hb_cy))) {
        help_on = truth(help_on) ? 0 : 1;
    } else if (truth(hit_rect(140, 140, 232, 28))) {
        show_about = 1;
    } else if (ly < foot_y) {
        return;
    }
    ui_took = 1;
}

double TOLVANEK_Program::hit_rect(double x, double y, double w, double h) {
    return jsfx::script::as_bool(lx >= x && lx < x + w && ly >= y && ly < y + h);
}

double TOLVANEK_Program::hit_circle(double r, double x, double y) {
    const double dx = lx - x, dy = ly - y;
    return jsfx::script::as_bool(dx * dx + dy * dy < r * r);
}

// A running drag keeps its knob's line even when the pointer leaves the knob; an open dialog keeps the
// line of whatever was hovered before it opened.
void TOLVANEK_Program::update_hint() {
    if (drag >= 20) {
        hint_id = jsfx::script::eq(drag, 20) ? 12 : jsfx::script::eq(drag, 24) ? 17 : 16;
        return;
    }
    if (drag >= 1) {
        using jsfx::script::eq;
        hint_id = eq(drag, 1) ? 0 : eq(drag, 2) ? 3 : eq(drag, 7) ? 5 : 6;
        return;
    }
    if (truth(show_about) || truth(pm_open)) return;
    const bool back = truth(lsback);
    hint_id = back ? back_hint : face_hint;
    if (ly < hb_h) {
        hint_id = top_bar_hint();
        return;
    }
    if (truth(hit_circle(help_press_radius, hb_cx, hb_cy))) {
        hint_id = help_button_hint;
        return;
    }
    const auto zones = back ? std::span<const HintZone>(back_zones) : std::span<const HintZone>(face_zones);
    for (const HintZone& z : zones) {
        if (holds_pointer(*this, z)) {
            hint_id = z.hint;
            return;
        }
    }
}

// The top bar's zones span its whole height, so only x decides.
double TOLVANEK_Program::top_bar_hint() {
    const auto within = [this](double x, double w) { return lx >= x && lx < x + w; };
    if (within(nm_x, nm_w)) return face_hint;
    if (within(ab_x, 2 * ab_w)) return 130;
    if (within(cp_x, cp_w)) return 131;
    if (within(pf_x, pf_w)) return 132;
    if (within(sv_x, sv_w)) return 133;
    return face_hint;
}
