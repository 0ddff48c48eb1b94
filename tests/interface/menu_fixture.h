// The pedal's menus and dialogs driven through the frame driver at 512 x 768 pixels, where layout units
// and window pixels coincide: the points of the top bar, the menus, the name dialog, the delete
// confirmation and the About box, and typing into the name dialog through the key queue.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/gmem.h"
#include "runtime/preset_store.h"
#include "tests/interface/frame_driver.h"

namespace tolvanek_test {

struct MenuDriver : FrameDriver {
    // Layout points (= pixels here) of the zones the tests press.
    static constexpr double bar_y = 20;
    static constexpr double name_zone_x = 50, preset_field_x = 350, save_pill_x = 470;
    static constexpr double category_x = 200, submenu_x = 380, submenu_bin_x = 490;
    static constexpr double row_h = 22 * 4.0 / 3.0;
    static constexpr double first_row_top = 35.5 * 4.0 / 3.0 + 3;
    static constexpr double dialog_save_x = 362, dialog_cancel_x = 262, dialog_buttons_y = 421;
    static constexpr double confirm_delete_x = 390, confirm_cancel_x = 280, confirm_buttons_y = 414;

    static constexpr double un_string = 90024, pn_string = 90023;

    // The first frame synchronises with the bank.
    explicit MenuDriver(bool first_frame = true, int w = 512, int h = 768) : FrameDriver(w, h) {
        if (first_frame) frame();
    }

    static double category_y(int row) { return first_row_top + row * row_h + row_h / 2; }

    std::string text(double handle) const {
        const std::string* s = p.read_string(handle);
        return s ? *s : std::string();
    }
    std::string top_bar_name() const { return text(pn_string); }
    std::string stored_name(int slot) {
        p.user_preset_name(slot, un_string);
        return text(un_string);
    }
    bool editor_open() const { return p.name_edit_slot >= 0; }

    void open_preset_menu() { click(preset_field_x, bar_y); }
    // Hovers category `row` (which selects it) for one frame.
    void hover_category(int row) { frame(category_x, category_y(row)); }
    // The centre of submenu row `row` (0 = the first row shown) as drawn this frame.
    double submenu_row_y(int row) const { return p.pm_ry + row * row_h + row_h / 2; }
    // Opens the menu on the User category and presses its row `row`, on the delete mark when `bin`.
    void press_user_row(int row, bool bin = false) {
        open_preset_menu();
        hover_category(4);
        click(bin ? submenu_bin_x : submenu_x, submenu_row_y(row));
    }

    // Key codes into the drawing context's queue, as the view delivers them; the next frame takes them.
    void type(const std::vector<int>& codes) {
        for (int c : codes) gfx.push_key(c);
    }
    void type_text(const std::string& ascii) {
        for (char c : ascii) gfx.push_key(static_cast<unsigned char>(c));
    }
    // Opens the name dialog with the Save pill, types `name` and Return: a new preset in the first free slot.
    void save_new_preset(const std::string& name) {
        click(save_pill_x, bar_y);
        if (p.pm_open == 2) click(submenu_x, first_row_top + row_h * 1.5);  // "+  Save as new..."
        type_text(name);
        type({13});
        frame();
    }

    std::filesystem::path preset_file(int slot, const std::string& name) const {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%02d ", slot + 1);
        return folders.bank() / (prefix + name + ".qvpreset");
    }
};

// A second pedal in the same process: it shares the bank's shared-memory block with `first`, and the
// process's folders go back to `first`'s after its own fixture has set them.
struct SecondPedal : MenuDriver {
    explicit SecondPedal(const FrameDriver& first) : MenuDriver(false) {
        jsfx::set_gmem_folder(first.folders.gmem.string());
        jsfx::set_preset_folder(first.folders.presets.string());
        frame();
    }
};

}  // namespace tolvanek_test
