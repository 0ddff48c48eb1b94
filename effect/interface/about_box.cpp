// The About box: title, version, description, credit lines with the link to the maker's web page, the
// help-language buttons and, when the host lets the program size its window, the five window sizes.
//
// A press on a choice applies it and leaves the box open; a press anywhere else closes the box. The
// size and link requests are variables that the editor reads after the frame (`gfx_zoom_req`,
// `gfx_site_req`); the size button that shows as selected follows the zoom the host has applied.
#include <algorithm>
#include <cmath>

#include "effect/tolvanek_program.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/slots.h"

using jsfx::script::eq;
using jsfx::script::truth;

namespace {

constexpr double language_captions[] = {TOLVANEK_Program::lit_english, TOLVANEK_Program::lit_russian};

constexpr double zooms[] = {0.5, 0.75, 1.0, 1.25, 1.5};
constexpr int zoom_count = 5;

}  // namespace

double TOLVANEK_Program::about_language_x(double index) { return alang_x + index * (alang_w + 6 * u); }

double TOLVANEK_Program::about_size_x(double index) { return alang_x + index * (asw + 5 * u); }

void TOLVANEK_Program::draw_about_button(double x, double y, double w, bool selected, bool hot, double text) {
    if (selected)
        set_rgb255(201, 162, 74);
    else if (hot)
        set_rgb255(70, 72, 78);
    else
        set_rgb255(48, 50, 56);
    draw_pill(x, y, w, alang_h, 3 * u);
    set_ui_font(8.5, 1);
    if (selected)
        set_rgb255(30, 26, 18);
    else
        set_rgb255(214, 216, 220);
    draw_button_text(x + w / 2, y + alang_h / 2, text);
}

void TOLVANEK_Program::about_box_pointer() {
    for (int b = 0; b < 2; ++b)
        if (truth(hit_rect(about_language_x(b), alang_y, alang_w, alang_h))) alang_hot = b;
    if (truth(gfx_host_resize)) {
        for (int b = 0; b < zoom_count; ++b)
            if (truth(hit_rect(about_size_x(b), asize_y, asw, alang_h))) asize_hot = b;
        asite_hot = hit_rect(ax + 20 * u, ay + 116 * u, 110 * u, 16 * u);
    }
    if (!truth(press)) return;
    if (alang_hot >= 0)
        help_lang = alang_hot;
    else if (asize_hot >= 0)
        gfx_zoom_req = zooms[static_cast<int>(std::clamp(asize_hot, 0.0, zoom_count - 1.0))];
    else if (truth(asite_hot))
        gfx_site_req = 1;
    else
        show_about = 0;
}

void TOLVANEK_Program::draw_about_box() {
    if (!truth(show_about)) return;
    const double pixel = sc > 0 ? 1 / sc : 0;  // one window pixel in layout units

    call_builtin(jsfx::builtins::gfx_set, 0.0, 0.0, 0.0, 0.62);
    call_builtin(jsfx::builtins::gfx_rect, 0.0, 0.0, gfx_w, gfx_h);
    set_rgb255(201, 162, 74);
    draw_pill(ax, ay, aw, ah, 8 * u);
    set_rgb255(26, 27, 31);
    draw_pill(ax + pixel, ay + pixel, aw - 2 * pixel, ah - 2 * pixel, 8 * u - pixel);

    set_display_font(18 * u);
    set_gold_color(1);
    draw_panel_text(ax + 20 * u, ay + 26 * u, lit_about_title);
    set_ui_font(9, 1);
    set_rgb255(201, 162, 74);
    draw_panel_text(ax + 216 * u, ay + 27 * u, ls_ver_string);

    set_ui_font(9, 0);
    set_rgb255(214, 216, 220);
    draw_wrapped_text(ax + 20 * u, ay + 50 * u, ay + 64 * u, aw - 40 * u, by_language(lit_about_description_ru, lit_about_description_en));
    draw_panel_text(ax + 20 * u, ay + 82 * u, lit_about_line_1);
    draw_panel_text(ax + 20 * u, ay + 99 * u, lit_about_line_2);
    set_rgb255(236, 200, 112);
    draw_panel_text(ax + 20 * u, ay + 124 * u, lit_about_line_3);
    if (truth(asite_hot))
        call_builtin(jsfx::builtins::gfx_line, screen_x(ax + 20 * u), screen_y(ay + 131 * u), screen_x(ax + 112 * u),
                     screen_y(ay + 131 * u));
    set_rgb255(214, 216, 220);
    draw_panel_text(ax + 20 * u, ay + 146 * u, lit_about_line_4);
    draw_panel_text(ax + 20 * u, ay + 163 * u, lit_about_line_5);

    set_ui_font(8.5, 0);
    set_rgb255(140, 144, 152);
    draw_panel_text(ax + 20 * u, alang_y + alang_h / 2, by_language(lit_help_language_ru, lit_help_language_en));
    for (i = 0; i < 2; i += 1) {
        draw_about_button(about_language_x(i), alang_y, alang_w, eq(help_lang, i), eq(alang_hot, i),
                          language_captions[static_cast<int>(i)]);
    }

    set_ui_font(8.5, 0);
    set_rgb255(140, 144, 152);
    draw_panel_text(ax + 20 * u, asize_y + alang_h / 2, by_language(lit_window_size_ru, lit_window_size_en));
    if (!truth(gfx_host_resize)) {
        set_ui_font(8, 0);
        set_rgb255(140, 144, 152);
        draw_wrapped_text(alang_x, asize_y + 5 * u, asize_y + 19 * u, aw - 16 - alang_x + ax,
                          by_language(lit_host_sizes_ru, lit_host_sizes_en));
    } else {
        const double applied = gfx_zoom / std::max(1.0, gfx_zoom_os);  // the zoom without the screen's scale
        for (i = 0; i < zoom_count; i += 1) {
            zk_ = zooms[static_cast<int>(i)];
            format_into(zk_string, lit_percent_format, zk_ * 100);
            draw_about_button(about_size_x(i), asize_y, asw, std::fabs(applied - zk_) < 0.015, eq(asize_hot, i),
                              zk_string);
        }
    }

    set_ui_font(8, 0);
    set_rgb255(140, 144, 152);
    draw_panel_text(ax + 20 * u, ay + ah - 18 * u, by_language(lit_click_to_close_ru, lit_click_to_close_en));
}
