// Each open menu and dialog in both help languages, driven by clicks as a guitarist opens them. Every
// picture must differ from the closed pedal (the panel was drawn); with TOLVANEK_SCREENSHOTS set to a
// folder the pictures are also written there as PNG files (docs/screenshots/ holds the committed ones).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "runtime/gfx/png_file.h"
#include "tests/interface/menu_fixture.h"

namespace {

using tolvanek_test::MenuDriver;

struct Scene {
    const char* name;
    std::function<void(MenuDriver&)> open;
};

void with_user_presets(MenuDriver& d) {
    for (const char* name : {"Lead", "Crunch Drop D", "Ambient Fifths", ""}) {
        d.save_new_preset(name);
    }
}

const std::vector<Scene>& scenes() {
    static const std::vector<Scene> all = {
        {"preset-menu-harmonizer",
         [](MenuDriver& d) {
             d.open_preset_menu();
             d.hover_category(2);
             d.frame(MenuDriver::submenu_x, d.submenu_row_y(3));
         }},
        {"preset-menu-user",
         [](MenuDriver& d) {
             with_user_presets(d);
             d.open_preset_menu();
             d.hover_category(4);
             d.frame(MenuDriver::submenu_bin_x, d.submenu_row_y(1));
         }},
        {"save-menu",
         [](MenuDriver& d) {
             with_user_presets(d);
             d.press_user_row(0);
             d.click(MenuDriver::save_pill_x, MenuDriver::bar_y);
             d.frame(MenuDriver::submenu_x, MenuDriver::first_row_top + MenuDriver::row_h / 2);
         }},
        {"name-dialog",
         [](MenuDriver& d) {
             d.click(MenuDriver::save_pill_x, MenuDriver::bar_y);
             d.type_text("Lead");
             d.now = 3000.1;  // the caret's visible half second
             d.frame(MenuDriver::dialog_save_x, MenuDriver::dialog_buttons_y);
         }},
        {"name-dialog-empty",
         [](MenuDriver& d) {
             d.click(MenuDriver::save_pill_x, MenuDriver::bar_y);
             d.now = 3000.1;
             d.frame(MenuDriver::dialog_cancel_x, MenuDriver::dialog_buttons_y);
         }},
        {"delete-confirmation",
         [](MenuDriver& d) {
             with_user_presets(d);
             d.press_user_row(2, true);
             d.frame(MenuDriver::confirm_delete_x, MenuDriver::confirm_buttons_y);
         }},
        {"about-box",
         [](MenuDriver& d) {
             d.p.gfx_host_resize = 1;
             d.p.gfx_zoom = d.p.gfx_zoom_os = 1;
             d.click(MenuDriver::name_zone_x, MenuDriver::bar_y);
             d.frame(250, 500);  // over the 75% button
         }},
        {"about-box-host-sized",
         [](MenuDriver& d) {
             d.p.gfx_host_resize = 0;
             d.click(MenuDriver::name_zone_x, MenuDriver::bar_y);
             d.frame();
         }},
    };
    return all;
}

std::vector<uint32_t> pixels(MenuDriver& d) {
    std::vector<uint32_t> out;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) out.push_back(d.pixel(x, y));
    return out;
}

TEST(MenuScreenshots, EachMenuAndDialogDrawsOverThePedalInBothLanguages) {
    const std::vector<uint32_t> pedal = [] {
        MenuDriver closed;  // gone before the scenes: a living pedal would keep the bank's block for them
        closed.frame();
        return pixels(closed);
    }();
    const char* folder = std::getenv("TOLVANEK_SCREENSHOTS");
    for (const Scene& scene : scenes()) {
        for (int language = 0; language < 2; ++language) {
            MenuDriver d;
            d.p.help_lang = language;
            scene.open(d);
            EXPECT_NE(pixels(d), pedal) << scene.name;
            if (folder) {
                const std::string path =
                    std::string(folder) + "/" + scene.name + (language ? "-ru" : "-en") + ".png";
                EXPECT_TRUE(jsfx::write_png_file(d.gfx.framebuffer, path, true)) << path;
            }
        }
    }
}

}  // namespace
