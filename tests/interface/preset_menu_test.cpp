// The preset menu and the save menu played through the frame driver: saving, replacing and deleting
// user presets end to end (files, top bar, a second pedal in the same process), choosing factory presets
// by category, the long User submenu and its wheel, a full bank, and two pedals (of one process or two)
// saving new presets into the same free slot.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "runtime/gmem.h"
#include "runtime/slots.h"
#include "tests/interface/menu_fixture.h"

namespace {

using tolvanek_test::MenuDriver;
using tolvanek_test::SecondPedal;
namespace fs = std::filesystem;

// Fills user slots 0 .. count - 1 with presets named "P1", "P2", ... as the name dialog would.
void fill_user_slots(MenuDriver& d, int count) {
    for (int s = 0; s < count; ++s) {
        *d.p.write_string(0) = "P" + std::to_string(s + 1);
        d.p.store_snapshot(d.p.snap_user + s);
        d.p.set_user_preset_name(s, 0);
        d.p.save_user_slot(s);
    }
    d.frame();
}

double user_row_value(MenuDriver& d, int slot, int offset) {
    return jsfx::script::mem(d.p, d.p.snapshot_address(d.p.snap_user + slot) + offset);
}

TEST(PresetMenu, ANewPresetIsSavedNamedShownAndSeenByASecondPedal) {
    MenuDriver a;
    SecondPedal b(a);
    a.slider(1) = 5;  // PITCH +5

    a.save_new_preset("Lead");
    const fs::path file = a.preset_file(0, "Lead");
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 700u);
    EXPECT_EQ(a.p.preset_current, 2);
    EXPECT_EQ(a.stored_name(0), "Lead");
    EXPECT_EQ(user_row_value(a, 0, 1), 5);  // the sliders went into the slot
    a.frame();
    EXPECT_EQ(a.top_bar_name(), "Lead");

    b.frame();
    b.open_preset_menu();
    b.hover_category(4);
    EXPECT_EQ(b.p.pm_n, 2);  // "Lead" and the save entry
    EXPECT_EQ(b.text(MenuDriver::un_string), "Lead");
    EXPECT_EQ(user_row_value(b, 0, 1), 5);
}

// A pedal of another process: the same preset folder, a shared-memory block of its own, so it learns of
// the first pedal's presets only from their files.
struct OtherProcessPedal : MenuDriver {
    explicit OtherProcessPedal(const FrameDriver& first) : MenuDriver(false) {
        p.gmem = std::make_shared<jsfx::GMem>(std::string());
        jsfx::set_gmem_folder(first.folders.gmem.string());
        jsfx::set_preset_folder(first.folders.presets.string());
        frame();
    }
};

std::unique_ptr<MenuDriver> second_pedal(const MenuDriver& first, bool other_process) {
    if (other_process) return std::make_unique<OtherProcessPedal>(first);
    return std::make_unique<SecondPedal>(first);
}

// Opens the name dialog with the Save pill: a new preset, as no user preset is current.
void open_new_preset_dialog(MenuDriver& d) {
    d.click(MenuDriver::save_pill_x, MenuDriver::bar_y);
    ASSERT_TRUE(d.editor_open());
}

void type_name_and_return(MenuDriver& d, const std::string& name) {
    d.type_text(name);
    d.type({13});
    d.frame();
}

// Two pedals open "save as new" on the same free slot before either saves: the one that saves second
// once overwrote the first one's preset.
TEST(PresetMenu, TwoPedalsSavingNewPresetsIntoTheSameFreeSlotKeepBoth) {
    struct Case {
        bool other_process;
        std::string second_name, stored_as;
    } const cases[] = {
        {false, "Rhythm", "Rhythm"},
        {false, "", "User 2"},  // the empty name takes the number of the slot it really went to
        {true, "Rhythm", "Rhythm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other_process ? "two processes" : "one process");
        MenuDriver a;
        auto b = second_pedal(a, c.other_process);
        a.slider(1) = 5;
        b->slider(1) = -3;
        open_new_preset_dialog(a);
        open_new_preset_dialog(*b);
        ASSERT_EQ(a.p.name_edit_slot, 0);
        ASSERT_EQ(b->p.name_edit_slot, 0);

        type_name_and_return(a, "Lead");
        type_name_and_return(*b, c.second_name);

        EXPECT_FALSE(b->editor_open());
        EXPECT_TRUE(fs::exists(a.preset_file(0, "Lead")));
        EXPECT_TRUE(fs::exists(a.preset_file(1, c.stored_as)));
        EXPECT_EQ(b->stored_name(0), "Lead");
        EXPECT_EQ(user_row_value(*b, 0, 1), 5);
        EXPECT_EQ(b->stored_name(1), c.stored_as);
        EXPECT_EQ(user_row_value(*b, 1, 1), -3);
        EXPECT_EQ(b->p.preset_current, 3);  // the slot it went to is current
        a.frame();
        EXPECT_EQ(a.stored_name(0), "Lead");
        EXPECT_EQ(user_row_value(a, 0, 1), 5);
        EXPECT_EQ(a.p.preset_current, 2);
    }
}

TEST(PresetMenu, ANewPresetWhoseSlotWasTakenMeanwhileInAFullBankIsNotStored) {
    for (bool other_process : {false, true}) {
        SCOPED_TRACE(other_process ? "two processes" : "one process");
        MenuDriver a;
        fill_user_slots(a, 97);  // slot 97 is the last free one
        auto b = second_pedal(a, other_process);
        b->slider(1) = -3;
        const double current = b->p.preset_current;
        open_new_preset_dialog(a);
        open_new_preset_dialog(*b);
        ASSERT_EQ(b->p.name_edit_slot, 97);

        type_name_and_return(a, "Last");
        type_name_and_return(*b, "Late");

        EXPECT_FALSE(b->editor_open());
        EXPECT_TRUE(fs::exists(a.preset_file(97, "Last")));
        EXPECT_FALSE(fs::exists(a.preset_file(97, "Late")));
        EXPECT_EQ(b->stored_name(97), "Last");
        EXPECT_NE(user_row_value(*b, 97, 1), -3);
        EXPECT_EQ(b->p.preset_current, current);
        for (int s = 0; s < 97; ++s) EXPECT_EQ(b->stored_name(s), "P" + std::to_string(s + 1)) << s;
    }
}

TEST(PresetMenu, ReplaceStoresTheCurrentSettingsIntoTheCurrentPresetUnderItsNewName) {
    MenuDriver a;
    SecondPedal b(a);
    a.save_new_preset("Lead");
    a.slider(1) = -7;

    a.click(MenuDriver::save_pill_x, MenuDriver::bar_y);
    ASSERT_EQ(a.p.pm_open, 2);  // a user preset is current: the save menu
    a.frame(MenuDriver::submenu_x, MenuDriver::first_row_top + MenuDriver::row_h / 2);
    EXPECT_EQ(a.text(MenuDriver::un_string), "Replace \"Lead\"");
    a.click(MenuDriver::submenu_x, MenuDriver::first_row_top + MenuDriver::row_h / 2);
    ASSERT_TRUE(a.editor_open());
    EXPECT_EQ(a.p.name_edit_slot, 0);
    a.type({8, 8, 8, 8});
    a.type_text("Solo");
    a.type({13});
    a.frame();

    EXPECT_EQ(a.stored_name(0), "Solo");
    EXPECT_EQ(user_row_value(a, 0, 1), -7);
    EXPECT_TRUE(fs::exists(a.preset_file(0, "Solo")));
    EXPECT_FALSE(fs::exists(a.preset_file(0, "Lead")));
    EXPECT_EQ(a.p.preset_current, 2);
    b.frame();
    EXPECT_EQ(b.stored_name(0), "Solo");
    EXPECT_EQ(user_row_value(b, 0, 1), -7);
}

TEST(PresetMenu, DeletingAfterConfirmationRemovesTheFileEverywhere) {
    MenuDriver a;
    SecondPedal b(a);
    a.save_new_preset("Lead");
    b.frame();
    ASSERT_EQ(b.stored_name(0), "Lead");

    a.press_user_row(0, true);
    ASSERT_EQ(a.p.pm_open, 3);
    EXPECT_EQ(a.p.pm_del, 0);
    EXPECT_TRUE(fs::exists(a.preset_file(0, "Lead")));  // nothing happens before the confirmation
    a.click(MenuDriver::confirm_delete_x, MenuDriver::confirm_buttons_y);

    EXPECT_EQ(a.p.pm_open, 0);
    EXPECT_FALSE(fs::exists(a.preset_file(0, "Lead")));
    EXPECT_EQ(a.p.preset_current, -1);
    a.frame();
    EXPECT_EQ(a.top_bar_name(), "No preset");
    b.frame();
    b.p.list_user_presets();
    EXPECT_EQ(b.p.pm_un, 0);
    EXPECT_EQ(b.stored_name(0), "");
}

TEST(PresetMenu, TheDeleteConfirmationCancelsByItsButtonOrAPressOutsideOnly) {
    struct Case {
        const char* what;
        double x, y;
        double open_after;
    };
    const Case cases[] = {
        {"Cancel", MenuDriver::confirm_cancel_x, MenuDriver::confirm_buttons_y, 0},
        {"on the dimmed pitch knob", 254.5, 311, 0},
        {"inside the panel beside the buttons", 100, 414, 3},
        {"on the panel's text", 200, 350, 3},
    };
    for (const Case& c : cases) {
        MenuDriver d;
        d.save_new_preset("Keep");
        d.press_user_row(0, true);
        ASSERT_EQ(d.p.pm_open, 3) << c.what;
        const double pitch = d.slider(1);
        d.frame(254.5, 311, 0, -120);  // the wheel never reaches a knob while it is open
        d.click(c.x, c.y);
        EXPECT_EQ(d.p.pm_open, c.open_after) << c.what;
        EXPECT_EQ(d.slider(1), pitch) << c.what;
        EXPECT_TRUE(fs::exists(d.preset_file(0, "Keep"))) << c.what;
        EXPECT_EQ(d.stored_name(0), "Keep") << c.what;
    }
}

TEST(PresetMenu, AUserRowAppliesItsPresetAndItsRightEdgeOffersTheDelete) {
    MenuDriver d;
    d.slider(1) = 3;
    d.save_new_preset("Three");
    d.slider(1) = 9;
    d.save_new_preset("Nine");
    d.slider(1) = 0;
    d.frame();

    d.press_user_row(0);  // away from the mark: applied
    EXPECT_EQ(d.p.pm_open, 0);
    EXPECT_EQ(d.p.preset_current, 2);
    EXPECT_EQ(d.slider(1), 3);

    d.open_preset_menu();
    d.hover_category(4);
    const double row_y = d.submenu_row_y(1);
    d.frame(MenuDriver::submenu_bin_x, row_y);
    EXPECT_EQ(d.p.pm_hit_r, 1);
    EXPECT_EQ(d.p.pm_hit_bin, 1);
    d.frame(500 - 24 * 4.0 / 3.0 - 0.5, row_y);  // just left of the mark's 24 u
    EXPECT_EQ(d.p.pm_hit_bin, 0);
    d.click(MenuDriver::submenu_bin_x, row_y);
    EXPECT_EQ(d.p.pm_open, 3);
    EXPECT_EQ(d.p.pm_del, 1);
    EXPECT_EQ(d.slider(1), 3);  // the mark applies nothing
}

TEST(PresetMenu, HoveringACategoryShowsItsEntriesBesideIt) {
    struct Case {
        int category;
        double entries;
        int first_row;  // the factory row of the first entry
    };
    const Case cases[] = {{1, 11, 1}, {2, 12, 12}, {3, 8, 24}};
    for (const Case& c : cases) {
        MenuDriver d;
        d.open_preset_menu();
        d.hover_category(c.category);
        EXPECT_EQ(d.p.pm_cat, c.category);
        EXPECT_EQ(d.p.pm_n, c.entries);
        EXPECT_DOUBLE_EQ(d.p.pm_ry, MenuDriver::first_row_top + c.category * MenuDriver::row_h);
        d.click(MenuDriver::submenu_x, d.submenu_row_y(2));
        EXPECT_EQ(d.p.pm_open, 0);
        EXPECT_EQ(d.p.preset_current, 100 + c.first_row + 2);
    }
}

TEST(PresetMenu, DefaultHasNoSubmenuAndLoadsRowZero) {
    MenuDriver d;
    d.click(MenuDriver::preset_field_x + 60, MenuDriver::bar_y);  // the right arrow: row 1
    ASSERT_EQ(d.p.preset_current, 101);
    d.open_preset_menu();
    EXPECT_EQ(d.p.pm_cat, 1);  // opens on the current preset's category
    d.hover_category(0);
    EXPECT_EQ(d.p.pm_n, 0);
    d.frame(MenuDriver::submenu_x, MenuDriver::category_y(0));
    EXPECT_EQ(d.p.pm_hit_r, -1);
    d.click(MenuDriver::category_x, MenuDriver::category_y(0));
    EXPECT_EQ(d.p.preset_current, 100);
    EXPECT_EQ(d.p.pm_open, 0);
}

TEST(PresetMenu, PressesOnACategoryKeepTheMenuOpenAndPressesOutsideCloseIt) {
    MenuDriver d;
    d.open_preset_menu();
    d.click(MenuDriver::category_x, MenuDriver::category_y(2));
    EXPECT_EQ(d.p.pm_open, 1);
    const double pitch = d.slider(1);
    d.click(100, 311);  // the plate left of the menu
    EXPECT_EQ(d.p.pm_open, 0);
    EXPECT_EQ(d.p.preset_current, 100);
    EXPECT_EQ(d.slider(1), pitch);
}

TEST(PresetMenu, ALongUserSubmenuEndsAtTheBottomAndScrollsOneEntryPerWheelEvent) {
    MenuDriver d;
    fill_user_slots(d, 30);
    d.open_preset_menu();
    d.hover_category(4);
    EXPECT_EQ(d.p.pm_n, 31);
    EXPECT_EQ(d.p.pm_vis, 24);
    EXPECT_DOUBLE_EQ(d.p.pm_ry + 24 * MenuDriver::row_h, d.p.pm_bot - 3);

    const double over_submenu = d.submenu_row_y(5);
    d.frame(MenuDriver::submenu_x, over_submenu, 0, -360);  // one entry, whatever the event's size
    EXPECT_EQ(d.p.pm_scroll, 1);
    for (int i = 0; i < 20; ++i) d.frame(MenuDriver::submenu_x, over_submenu, 0, -120);
    EXPECT_EQ(d.p.pm_scroll, 7);
    d.frame(MenuDriver::category_x, MenuDriver::category_y(4), 0, 120);  // not over the submenu
    EXPECT_EQ(d.p.pm_scroll, 7);
    d.frame(MenuDriver::submenu_x, over_submenu, 0, 120);
    EXPECT_EQ(d.p.pm_scroll, 6);
    d.frame(MenuDriver::submenu_x, d.submenu_row_y(0));
    EXPECT_EQ(d.p.pm_hit_r, 6);

    // the scroll marks: both while entries lie above and below, only the up mark at the end
    const auto mark_at = [&](double y) { return d.pixel(static_cast<int>(d.p.tx_), static_cast<int>(y)); };
    const uint32_t mark = 0xFF8C9098;
    EXPECT_EQ(mark_at(d.p.pm_ry - 1), mark);
    EXPECT_EQ(mark_at(d.p.pm_ry + 24 * MenuDriver::row_h + 1), mark);
    d.frame(MenuDriver::submenu_x, over_submenu, 0, -120);
    d.frame(MenuDriver::submenu_x, over_submenu);
    EXPECT_EQ(mark_at(d.p.pm_ry - 1), mark);
    EXPECT_NE(mark_at(d.p.pm_ry + 24 * MenuDriver::row_h + 1), mark);

    d.click(MenuDriver::submenu_x, d.submenu_row_y(23));  // the last row: the save entry
    EXPECT_TRUE(d.editor_open());
    EXPECT_EQ(d.p.name_edit_slot, 30);
}

TEST(PresetMenu, TheWheelOverAnOpenMenuNeverTurnsAKnob) {
    MenuDriver d;
    d.open_preset_menu();
    const double pitch = d.slider(1);
    d.frame(254.5, 311, 0, 120);  // the pitch knob, beside the menu
    d.frame(254.5, 311, 0, -120);
    EXPECT_EQ(d.slider(1), pitch);
    EXPECT_EQ(d.p.pm_open, 1);
}

TEST(PresetMenu, AFullBankOffersNoNewPreset) {
    MenuDriver d;
    fill_user_slots(d, 98);
    d.open_preset_menu();
    d.hover_category(4);
    for (int i = 0; i < 80; ++i) d.frame(MenuDriver::submenu_x, d.submenu_row_y(5), 0, -120);
    d.frame(MenuDriver::submenu_x, d.submenu_row_y(23));
    EXPECT_EQ(d.p.pm_scroll, 99 - 24);
    EXPECT_EQ(d.text(MenuDriver::un_string), "98 presets: delete one first");
    d.click(MenuDriver::submenu_x, d.submenu_row_y(23));
    EXPECT_EQ(d.p.pm_open, 0);
    EXPECT_FALSE(d.editor_open());

    d.press_user_row(0);  // a user preset current: the Save pill opens the save menu
    d.click(MenuDriver::save_pill_x, MenuDriver::bar_y);
    ASSERT_EQ(d.p.pm_open, 2);
    d.frame(MenuDriver::submenu_x, MenuDriver::first_row_top + MenuDriver::row_h * 1.5);
    EXPECT_EQ(d.p.pm_hit, 1);
    d.click(MenuDriver::submenu_x, MenuDriver::first_row_top + MenuDriver::row_h * 1.5);
    EXPECT_EQ(d.p.pm_open, 0);
    EXPECT_FALSE(d.editor_open());
}

TEST(PresetMenu, AnEmptyUserCategoryHasOnlyTheSaveEntry) {
    MenuDriver d;
    d.open_preset_menu();
    d.hover_category(4);
    EXPECT_EQ(d.p.pm_n, 1);
    EXPECT_EQ(d.p.pm_vis, 3);  // three rows reserved, one row of panel and hit zone
    d.frame(MenuDriver::submenu_x, d.submenu_row_y(1));
    EXPECT_EQ(d.p.pm_hit_r, -1);
    d.click(MenuDriver::submenu_x, d.submenu_row_y(0));
    EXPECT_TRUE(d.editor_open());
    EXPECT_EQ(d.p.name_edit_slot, 0);
    EXPECT_EQ(d.p.pm_open, 0);
}

// Counts the pixels of exactly `colour` in the window rectangle (x0, y0) .. (x1, y1).
int pixels_of(MenuDriver& d, uint32_t colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += d.pixel(x, y) == colour;
    return n;
}

TEST(PresetMenu, ALongNameStopsBeforeTheDeleteMarkAndInsideTheConfirmation) {
    MenuDriver d;
    d.save_new_preset(std::string(60, 'W'));
    d.open_preset_menu();
    d.hover_category(4);
    const double row_y = d.submenu_row_y(0);
    d.frame(MenuDriver::submenu_x, row_y);
    const int mark_zone = static_cast<int>(500 - 24 * 4.0 / 3.0);
    const int top = static_cast<int>(row_y - MenuDriver::row_h / 2), bottom = static_cast<int>(row_y + MenuDriver::row_h / 2);
    const uint32_t current_label = 0xFFECC870;  // (236, 200, 112): the current preset's row
    EXPECT_GT(pixels_of(d, current_label, 300, top, mark_zone, bottom), 0);
    EXPECT_EQ(pixels_of(d, current_label, mark_zone, top, 512, bottom), 0);

    d.click(MenuDriver::submenu_bin_x, row_y);
    ASSERT_EQ(d.p.pm_open, 3);
    const int panel_right = static_cast<int>(d.p.cf_x + d.p.cf_w - 14 * 4.0 / 3.0);
    const int title_top = static_cast<int>(d.p.cf_y + 10), title_bottom = static_cast<int>(d.p.cf_y + 40);
    EXPECT_GT(pixels_of(d, current_label, 100, title_top, panel_right, title_bottom), 0);
    EXPECT_EQ(pixels_of(d, current_label, panel_right, title_top, 512, title_bottom), 0);
}

TEST(PresetMenu, UserLabelsFallBackToTheSlotNumber) {
    MenuDriver d;
    constexpr double dest = 5;
    d.p.user_preset_label(4, dest);
    EXPECT_EQ(d.text(dest), "User 5");
    *d.p.write_string(0) = "Crunch";
    d.p.set_user_preset_name(4, 0);
    EXPECT_EQ(d.p.user_preset_label(4, dest), dest);
    EXPECT_EQ(d.text(dest), "Crunch");
}

}  // namespace
