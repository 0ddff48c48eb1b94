// The frame's layout, the sprite sheets, the plate with its fallback message, the logo and the plate
// labels. The 512 x 768 layout is scaled by `sc` and centred with whole-pixel offsets; the sheets are
// loaded once per program instance, whether or not that succeeds.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "effect/tolvanek_program.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/slots.h"

using jsfx::script::store;

namespace {

constexpr double layout_w = 512, layout_h = 768;
constexpr double logo_x = 156, logo_pitch = 28.86, logo_y = 153.5;

}  // namespace

void TOLVANEK_Program::layout_frame() {
    const double s = std::min(gfx_w / layout_w, gfx_h / layout_h);
    sc = s >= DBL_MIN ? s : 0.0;
    ox = store(std::floor((gfx_w - layout_w * sc) / 2));
    oy = store(std::floor((gfx_h - layout_h * sc) / 2));
    set_bar_metrics();  // the face keeps clear of the bars from the first frame on
}

void TOLVANEK_Program::load_sheets_once() {
    if (jsfx::script::truth(img_state)) return;
    if (load_image(10, 0) < 0)
        img_state = -1;
    else
        img_state = load_image(11, 1) < 0 ? -1 : 1;
    if (load_image(12, 2) < 0)
        back_img = 0;
    else
        back_img = load_image(13, 3) < 0 ? 0 : 1;
}

void TOLVANEK_Program::draw_plate() {
    call_builtin(jsfx::builtins::gfx_set, 0.07, 0.06, 0.05, 1.0);
    call_builtin(jsfx::builtins::gfx_rect, 0.0, 0.0, gfx_w, gfx_h);
    if (img_state > 0) {
        gfx_a = 1;
        gfx_mode = 0;
        call_builtin(jsfx::builtins::gfx_blit, 10.0, 1.0, 0.0, 0.0, 0.0, 1024.0, 1536.0, ox, oy, layout_w * sc,
                     layout_h * sc);
        return;
    }
    // The rest of the frame is drawn all the same; sprites of the unloaded sheets draw nothing. The top
    // bar covers the window's top later in this run, so the message starts below it.
    call_builtin(jsfx::builtins::gfx_set, 0.8, 0.7, 0.5, 1.0);
    gfx_x = 20;
    gfx_y = std::floor(screen_y(hb_h)) + 20;
    draw_string(lit_missing_image);
}

void TOLVANEK_Program::draw_logo_and_labels() {
    // The letters stand on a fixed pitch so the word is spaced evenly whatever the glyph widths.
    set_display_font(21);
    set_gold_color(0.95);
    for (i = 0; i < 8; i += 1) draw_button_text(logo_x + logo_pitch * i, logo_y, lit_logo_first_letter + i);
    set_display_font(12);
    draw_plate_label(114, 252, lit_in);
    draw_plate_label(391, 252, lit_out);
    set_display_font(11);
    set_gold_color(0.9);
    draw_plate_label(373, 662.5, lit_open);
}
