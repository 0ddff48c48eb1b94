// The scenes of docs/screenshots/: each one a fresh pedal in a window of its own size, played into a
// state a guitarist sees (a note on the display, a knob in mid-drag, an open menu or dialog) by the
// same presses, drags and key codes the editor's view would deliver. The screenshot tool
// (tools/tolvanek-screens.cpp) writes every scene as a PNG file; the interface tests check that each one
// draws what it claims over the closed pedal.
//
// Points are given in layout units (the 512 x 768 window's pixels); every window has the layout's shape,
// so the driver's `unit` maps them onto it.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/interface/menu_fixture.h"
#include "tests/interface/missing_sheet.h"

namespace tolvanek_test {

struct ScreenScene {
    std::string name;  // the file name without ".png"; "-en" / "-ru" added when `both_languages`
    int width = 460, height = 690;
    bool both_languages = false;
    bool over_face = true;  // draws something over the closed pedal (a hint, a menu, a dialog)
    std::function<void(MenuDriver&)> play;
};

namespace scene_steps {

constexpr double pitch_knob_x = 254.5, pitch_knob_y = 311;
constexpr double octave_knob_x = 254.5, octave_knob_y = 481;
constexpr double low_cut_x = 156, low_cut_y = 609;
constexpr double open_strip_x = 370, open_strip_y = 660;

inline void idle(MenuDriver& d, int frames = 3) {
    for (int f = 0; f < frames; ++f) d.frame();
}

inline void with_user_presets(MenuDriver& d) {
    for (const char* name : {"Lead", "Crunch Drop D", "Ambient Fifths", ""}) d.save_new_preset(name);
}

// The guitar's A4 at 440 Hz on the left tuner with the pedal engaged, PITCH at -2 in STEP and the audio
// thread's running ratio there: the display shows the played note and the sounding one.
inline void note_with_shift(MenuDriver& d) {
    for (int f = 0; f < 3; ++f) {
        d.slider(1) = -2;
        d.slider(2) = 1;
        d.slider(6) = 1;
        d.p.left.tun_on = 1;
        d.p.left.tun_f = 440;
        d.p.rr = std::pow(2.0, -2.0 / 12);
        d.frame();
    }
}

// A press on a knob and half of a drag, held: the knob turns, its readout and its hint show.
inline void hold_mid_drag(MenuDriver& d, double x, double y, double dx, double dy) {
    d.frame(x, y, FrameDriver::mouse_left);
    for (int k = 1; k <= 4; ++k) d.frame(x + dx * k / 4, y + dy * k / 4, FrameDriver::mouse_left);
}

}  // namespace scene_steps

// Every scene, in the order of the folder's listing by theme: the face, the controls, the back cover, the
// menus and dialogs. The first frame (which synchronises with the bank) is the scene's own.
inline const std::vector<ScreenScene>& screen_scenes() {
    using namespace scene_steps;
    static const std::vector<ScreenScene> all = {
        {"face-460x690", 460, 690, false, false, [](MenuDriver& d) { idle(d); }},
        {"face-512x768", 512, 768, false, false, [](MenuDriver& d) { idle(d); }},
        {"face-1024x1536", 1024, 1536, false, false, [](MenuDriver& d) { idle(d); }},
        {"face-note-shift", 460, 690, false, true, note_with_shift},
        {"face-missing-images", 460, 690, false, true,
         [](MenuDriver& d) {
             MissingSheet table(d.p, 0);
             idle(d);
         }},
        {"help-line", 460, 690, true, true,
         [](MenuDriver& d) {
             d.frame();
             d.frame(octave_knob_x, octave_knob_y);
             d.frame(octave_knob_x, octave_knob_y);
         }},
        {"pitch-knob-drag", 460, 690, false, true,
         [](MenuDriver& d) {
             d.frame();
             hold_mid_drag(d, pitch_knob_x, pitch_knob_y, 40, -30);
         }},
        {"low-cut-knob-drag", 460, 690, false, true,
         [](MenuDriver& d) {
             d.frame();
             hold_mid_drag(d, low_cut_x, low_cut_y, 30, -10);
         }},
        {"back-cover-open", 460, 690, false, true,
         [](MenuDriver& d) {
             d.frame();
             d.click(open_strip_x, open_strip_y);
             idle(d);
         }},
        {"preset-menu-harmonizer", 460, 690, true, true,
         [](MenuDriver& d) {
             d.frame();
             d.open_preset_menu();
             d.hover_category(2);
             d.frame(MenuDriver::submenu_x, d.submenu_row_y(3));
         }},
        {"preset-menu-user", 460, 690, true, true,
         [](MenuDriver& d) {
             d.frame();
             with_user_presets(d);
             d.open_preset_menu();
             d.hover_category(4);
             d.frame(MenuDriver::submenu_bin_x, d.submenu_row_y(1));
         }},
        {"save-menu", 460, 690, true, true,
         [](MenuDriver& d) {
             d.frame();
             with_user_presets(d);
             d.press_user_row(0);
             d.click(MenuDriver::save_pill_x, MenuDriver::bar_y);
             d.frame(MenuDriver::submenu_x, MenuDriver::first_row_top + MenuDriver::row_h / 2);
         }},
        {"name-dialog", 460, 690, true, true,
         [](MenuDriver& d) {
             d.frame();
             d.click(MenuDriver::save_pill_x, MenuDriver::bar_y);
             d.type_text("Lead");
             d.now = 3000.1;  // the caret's visible half second
             d.frame(MenuDriver::dialog_save_x, MenuDriver::dialog_buttons_y);
         }},
        {"name-dialog-empty", 460, 690, true, true,
         [](MenuDriver& d) {
             d.frame();
             d.click(MenuDriver::save_pill_x, MenuDriver::bar_y);
             d.now = 3000.1;
             d.frame(MenuDriver::dialog_cancel_x, MenuDriver::dialog_buttons_y);
         }},
        {"delete-confirmation", 460, 690, true, true,
         [](MenuDriver& d) {
             d.frame();
             with_user_presets(d);
             d.press_user_row(2, true);
             d.frame(MenuDriver::confirm_delete_x, MenuDriver::confirm_buttons_y);
         }},
        {"about-box", 460, 690, true, true,
         [](MenuDriver& d) {
             d.p.gfx_host_resize = 1;
             d.p.gfx_zoom = d.p.gfx_zoom_os = 1;
             d.frame();
             d.click(MenuDriver::name_zone_x, MenuDriver::bar_y);
             d.frame(250, 500);  // over the 75% button
         }},
        {"about-box-host-sized", 460, 690, true, true,
         [](MenuDriver& d) {
             d.p.gfx_host_resize = 0;
             d.frame();
             d.click(MenuDriver::name_zone_x, MenuDriver::bar_y);
             d.frame();
         }},
    };
    return all;
}

// A scene played on a fresh pedal in `language` (0 English, 1 Russian); the pedal holds the picture.
inline std::unique_ptr<MenuDriver> play_scene(const ScreenScene& scene, int language) {
    auto d = std::make_unique<MenuDriver>(false, scene.width, scene.height);
    d->unit = static_cast<double>(scene.width) / 512;
    d->p.help_lang = language;
    scene.play(*d);
    return d;
}

// The scene's file name for `language`.
inline std::string scene_file_name(const ScreenScene& scene, int language) {
    return scene.name + (scene.both_languages ? (language ? "-ru" : "-en") : "") + ".png";
}

}  // namespace tolvanek_test
