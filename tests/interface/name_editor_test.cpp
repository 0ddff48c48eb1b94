// The preset-name dialog played through the frame driver: keys from the drawing context's queue (named
// keys in both byte orders, UTF-8 insertion and its refusals, the 63-byte limit), the caret by whole
// characters and by click, scrolling of a long name, the blinking caret, and what Return, Save, Escape,
// Cancel and a click outside leave behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "runtime/slots.h"
#include "tests/interface/menu_fixture.h"
#include "tests/interface/pixel_probes.h"

namespace {

using tolvanek_test::MenuDriver;
namespace fs = std::filesystem;

// Number of the string the dialog edits. The tests read it with text() and pass it to
// measure_substring(), so both look at the same characters.
constexpr double name_edit = 90008;  // #name_edit
constexpr int key_return = 13, key_escape = 27, key_backspace = 8;
// A named key arrives as one integer holding a letter per byte: "left" with its first letter in
// the highest byte is 0x6C656674, or 1818584692, and the swapped constant is the same bytes
// reversed, 0x7466656C.
constexpr int key_left = 1818584692, key_left_swapped = 1952867692;
constexpr int key_right = 1919379572, key_right_swapped = 1952999282;
constexpr int key_home = 1752132965, key_home_swapped = 1701670760;
constexpr int key_end = 6647396, key_end_swapped = 6581861;
constexpr int key_delete = 6579564, key_delete_swapped = 7103844, key_delete_char = 127;

// The dialog's field at 512 x 768 (scale 1): its text starts 9 pixels into the field.
constexpr double field_x = 104, field_y = 358, text_x = 113;

// A pedal with the name dialog open on a new preset.
struct Dialog : MenuDriver {
    // No user preset is current on a fresh pedal, so the Save pill opens the dialog directly
    // instead of the save menu. One more frame runs before a test queues its keys.
    Dialog() {
        click(save_pill_x, bar_y);
        frame();
    }
    std::string edited() const { return text(name_edit); }
    // The keys, then one frame that takes them.
    void keys(const std::vector<int>& codes) {
        // The whole list is queued before the single frame, so a sequence such as Home then a
        // letter is handled within one frame.
        type(codes);
        frame();
    }
    void keys_text(const std::string& ascii) {
        type_text(ascii);
        frame();
    }
};

// pt_pos counts bytes, not characters: after "L" and the two bytes of U+00E9 it is 3, and one Left
// must land on 1. Stopping at 2 would split the character, and the next edit would leave invalid
// UTF-8.
TEST(NameEditor, TypingEAcuteStoresItsTwoBytesAndTheCaretSkipsThemAsOne) {
    Dialog d;
    d.keys({'L', 233});
    EXPECT_EQ(d.edited(), "L\xC3\xA9");
    EXPECT_EQ(d.p.pt_pos, 3);
    d.keys({key_left});
    EXPECT_EQ(d.p.pt_pos, 1);
    d.keys({key_right});
    EXPECT_EQ(d.p.pt_pos, 3);
    d.keys({key_backspace});
    EXPECT_EQ(d.edited(), "L");
    d.keys({233, key_return});
    EXPECT_FALSE(d.editor_open());
    // Stored names lie in script memory one byte per cell and end with a zero. Slot 0 starts at
    // user_names itself, and 195 and 169 are 0xC3 and 0xA9.
    const double name = d.p.user_names;
    EXPECT_EQ(jsfx::script::mem(d.p, name + 0), 'L');
    EXPECT_EQ(jsfx::script::mem(d.p, name + 1), 195);
    EXPECT_EQ(jsfx::script::mem(d.p, name + 2), 169);
    EXPECT_EQ(jsfx::script::mem(d.p, name + 3), 0);
    EXPECT_TRUE(fs::exists(d.preset_file(0, "L__")));  // file names keep printable ASCII only
}

TEST(NameEditor, InsertionEncodesUtf8AndRefusesWhatCannotBeAName) {
    struct Case {
        int code;
        const char* stored;  // "" when refused
    };
    // The cases sit on the edges of what is accepted: 31 is the last control code, 0xD800 and
    // 0xDFFF bound the surrogates, and 0x10FFFF is the last code point. Short key names need more
    // than a range check: "up" is 30064, or 0x7570, which is also a valid code point, yet it must
    // not be inserted.
    const Case cases[] = {
        {'A', "A"},
        {0x416, "\xD0\x96"},          // Ж
        {0x20AC, "\xE2\x82\xAC"},     // €
        {0x1F3B8, "\xF0\x9F\x8E\xB8"},  // guitar
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {31, ""},
        {9, ""},                       // Tab
        {127, ""},
        {0xD800, ""},
        {0xDFFF, ""},
        {0x110000, ""},
        {1685026670, ""},  // down
        {1885828464, ""},  // page up
        {6909555, ""},     // insert
        {30064, ""},       // up
        {28789, ""},       // up, other byte order
        {26161, ""},       // f1
        {26172, ""},
    };
    for (const Case& c : cases) {
        Dialog d;
        d.keys({c.code});
        EXPECT_EQ(d.edited(), c.stored) << c.code;
        // The caret moves by the encoded length, so the euro sign leaves it at 3, while a refused
        // code leaves it at 0.
        EXPECT_EQ(d.p.pt_pos, static_cast<double>(std::string(c.stored).size())) << c.code;
    }
}

TEST(NameEditor, ANameHoldsAtMost63BytesAndRefusesCharactersThatWouldPassThem) {
    struct Case {
        int prefill;  // ASCII bytes typed first
        int code;
        int length_after;
    };
    // A character goes in whole or not at all. With 61 bytes present, a two-byte character gives
    // 63 and is taken, but a three-byte one would give 64, so the length stays 61.
    const Case cases[] = {
        {62, 'x', 63}, {62, 233, 62}, {61, 233, 63}, {63, 'x', 63}, {60, 0x20AC, 63}, {61, 0x20AC, 61},
        {59, 0x1F3B8, 63}, {60, 0x1F3B8, 60},
    };
    for (const Case& c : cases) {
        Dialog d;
        d.keys_text(std::string(c.prefill, 'a'));
        d.keys({c.code});
        EXPECT_EQ(d.edited().size(), static_cast<std::size_t>(c.length_after)) << c.prefill << " + " << c.code;
    }
    Dialog d;
    // The last seven letters are refused one by one, and the full name can still be stored with
    // Return.
    d.keys_text(std::string(70, 'n'));
    d.keys({key_return});
    EXPECT_EQ(d.stored_name(0), std::string(63, 'n'));
}

TEST(NameEditor, NamedKeysWorkInEitherByteOrder) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        const char* text;
        double caret;
    };
    // Each case starts from "abc" with the caret at 3. For "left", the caret goes to 2, X lands
    // between b and c, and the caret ends at 3. Where a movement leaves the text unchanged, only
    // the caret column shows whether the key worked.
    const Case cases[] = {
        {"home, then typing", {key_home, 'X'}, "Xabc", 1},
        {"home swapped", {key_home_swapped, 'X'}, "Xabc", 1},
        {"end returns", {key_home, key_end, 'X'}, "abcX", 4},
        {"end swapped", {key_home, key_end_swapped, 'X'}, "abcX", 4},
        {"left", {key_left, 'X'}, "abXc", 3},
        {"left swapped", {key_left_swapped, key_left_swapped}, "abc", 1},
        {"right at the end stays", {key_right}, "abc", 3},
        {"right swapped", {key_home, key_right_swapped}, "abc", 1},
        {"left at the start stays", {key_home, key_left}, "abc", 0},
        {"delete at the end does nothing", {key_delete}, "abc", 3},
        {"delete", {key_home, key_delete}, "bc", 0},
        {"delete swapped", {key_home, key_delete_swapped}, "bc", 0},
        {"delete character", {key_home, key_right, key_delete_char}, "ac", 1},
        {"backspace at the start does nothing", {key_home, key_backspace}, "abc", 0},
        {"backspace", {key_left, key_backspace}, "ac", 1},
    };
    for (const Case& c : cases) {
        Dialog d;
        d.keys_text("abc");
        d.keys(c.keys);
        EXPECT_EQ(d.edited(), c.text) << c.what;
        EXPECT_EQ(d.p.pt_pos, c.caret) << c.what;
    }
}

TEST(NameEditor, EscapeKeepsTheStoredNameAndReturnWithNothingTypedNamesTheSlot) {
    MenuDriver d;
    // These fill slots 0 to 3, so the next free slot is 4. They also make a user preset current,
    // which is why the Save pill now opens the save menu.
    for (int s = 0; s < 4; ++s) d.save_new_preset("P" + std::to_string(s + 1));
    d.click(MenuDriver::save_pill_x, MenuDriver::bar_y);
    // One and a half rows down is the middle of the menu's second row, the entry for a new preset.
    // Half a row, used further down, is the middle of the Replace row.
    d.click(MenuDriver::submenu_x, MenuDriver::first_row_top + MenuDriver::row_h * 1.5);
    ASSERT_EQ(d.p.name_edit_slot, 4);
    d.type({key_return});
    d.frame();
    // An empty name becomes "User" and the slot number plus one, so slot 4 gives 5.
    EXPECT_EQ(d.stored_name(4), "User 5");
    EXPECT_TRUE(fs::exists(d.preset_file(4, "User 5")));
    // User slot s is preset s + 2, hence 6 for slot 4. The same number addresses its snapshot at
    // the end of this test.
    EXPECT_EQ(d.p.preset_current, 6);

    // Replace "User 5", type over it, then Escape: nothing changes, nothing is stored
    d.slider(1) = 11;
    d.click(MenuDriver::save_pill_x, MenuDriver::bar_y);
    d.click(MenuDriver::submenu_x, MenuDriver::first_row_top + MenuDriver::row_h / 2);
    ASSERT_EQ(d.p.name_edit_slot, 4);
    d.type({key_backspace, 'Z', key_escape});
    d.frame();
    EXPECT_FALSE(d.editor_open());
    EXPECT_EQ(d.stored_name(4), "User 5");
    // Cell 1 of a snapshot holds slider 1. The slider was set to 11 after the preset was stored,
    // so finding 11 here would mean that Escape had saved the settings.
    EXPECT_NE(jsfx::script::mem(d.p, d.p.snapshot_address(6) + 1), 11);
}

TEST(NameEditor, KeysQueuedBehindReturnOrEscapeStayInTheQueue) {
    for (int closing : {key_return, key_escape}) {
        Dialog d;
        // All four keys are waiting when the frame runs. Reading must stop at the closing key,
        // which is itself consumed, so B is the next key out of the queue.
        d.keys({'A', closing, 'B', 'C'});
        EXPECT_FALSE(d.editor_open());
        EXPECT_EQ(d.gfx.get_char(0), 'B');
        EXPECT_EQ(d.gfx.get_char(0), 'C');
    }
}

TEST(NameEditor, KeysTypedBeforeTheDialogOpenedAreNotTakenIntoTheName) {
    MenuDriver d;
    // Queued while no dialog is open. If these characters were still waiting when it opened, they
    // would end up in front of "Lead".
    d.type_text(" qa");  // e.g. the host's transport keys while the pedal had the focus
    d.frame();
    d.click(MenuDriver::save_pill_x, MenuDriver::bar_y);
    d.type_text("Lead");
    d.frame();
    EXPECT_EQ(d.text(name_edit), "Lead");
}

TEST(NameEditor, SaveAndCancelButtonsAndAClickOutside) {
    struct Case {
        const char* what;
        double x, y;
        bool open_after;
        const char* stored;
    };
    const Case cases[] = {
        {"Save", MenuDriver::dialog_save_x, MenuDriver::dialog_buttons_y, false, "Rig"},
        {"Cancel", MenuDriver::dialog_cancel_x, MenuDriver::dialog_buttons_y, false, ""},
        {"outside the box", 40, 600, false, ""},
        {"inside the box, beside the buttons", 120, 421, true, ""},
    };
    for (const Case& c : cases) {
        Dialog d;
        // With a name typed first, an empty slot afterwards shows that the text was discarded.
        d.keys_text("Rig");
        d.click(c.x, c.y);
        EXPECT_EQ(d.editor_open(), c.open_after) << c.what;
        EXPECT_EQ(d.stored_name(0), c.stored) << c.what;
        EXPECT_EQ(fs::exists(d.preset_file(0, "Rig")), std::string(c.stored) == "Rig") << c.what;
    }
}

TEST(NameEditor, TheClickThatOpenedTheDialogPressesNothingInIt) {
    MenuDriver d;
    // The button goes down here and stays down through the next two frames, over Cancel and then
    // over Save. Neither that drag nor the release over Save may count as a press.
    d.frame(MenuDriver::save_pill_x, MenuDriver::bar_y, MenuDriver::mouse_left);
    ASSERT_TRUE(d.editor_open());
    d.frame(MenuDriver::dialog_cancel_x, MenuDriver::dialog_buttons_y, MenuDriver::mouse_left);  // still held
    d.frame(MenuDriver::dialog_save_x, MenuDriver::dialog_buttons_y, MenuDriver::mouse_left);
    EXPECT_TRUE(d.editor_open());
    d.frame(MenuDriver::dialog_save_x, MenuDriver::dialog_buttons_y);
    EXPECT_TRUE(d.editor_open());
    d.click(MenuDriver::dialog_save_x, MenuDriver::dialog_buttons_y);  // a click of its own
    EXPECT_FALSE(d.editor_open());
    // Nothing was typed, so the deliberate click on Save stores the default name for slot 0.
    EXPECT_EQ(d.stored_name(0), "User 1");
}

TEST(NameEditor, ThePedalStaysDeafUntilTheButtonThatClosedTheDialogIsUp) {
    Dialog d;
    const double pitch = d.slider(1);
    // The dialog closes on the press, while the button is still down. name_release_wait stays 1
    // until the release, so the drag that follows cannot grab the knob underneath.
    d.frame(MenuDriver::dialog_cancel_x, MenuDriver::dialog_buttons_y, MenuDriver::mouse_left);
    ASSERT_FALSE(d.editor_open());
    EXPECT_EQ(d.p.name_release_wait, 1);
    for (int i = 0; i < 10; ++i) d.frame(254.5, 311 - 10 * i, MenuDriver::mouse_left);  // dragged over PITCH
    d.frame(254.5, 211);
    EXPECT_EQ(d.p.name_release_wait, 0);
    EXPECT_EQ(d.slider(1), pitch);
    EXPECT_EQ(d.p.gfx_hq_keys, 0);
}

TEST(NameEditor, AClickPutsTheCaretAtTheNearestBoundary) {
    Dialog d;
    d.keys_text("WiW");
    // the dialog's font is the current one after a frame
    const double w1 = d.p.measure_substring(name_edit, 0, 1), w2 = d.p.measure_substring(name_edit, 0, 2);
    // Guards the clicks below, which need the "i" to have a measurable width between boundaries 1
    // and 2.
    ASSERT_GT(w2, w1);
    const double y = field_y + 15;
    // A quarter of the way across the "i" is nearer its left boundary, so the caret goes to 1.
    // Three quarters across is nearer the right one, giving 2.
    d.click(text_x + w1 + (w2 - w1) * 0.25, y);
    EXPECT_EQ(d.p.pt_pos, 1);
    d.click(text_x + w1 + (w2 - w1) * 0.75, y);
    EXPECT_EQ(d.p.pt_pos, 2);
    d.click(text_x + 2, y);
    EXPECT_EQ(d.p.pt_pos, 0);
    d.click(field_x + 290, y);  // right of the text
    EXPECT_EQ(d.p.pt_pos, 3);
    EXPECT_TRUE(d.editor_open());
}

TEST(NameEditor, ALongNameScrollsToKeepTheCaretInTheFieldAndBackWhenShortened) {
    Dialog d;
    d.keys_text(std::string(60, 'W'));
    const double width = d.p.pt_fw - 2 * d.p.pt_pad - 2;
    // Without this overflow the field would have no reason to scroll, and the checks below would
    // prove nothing.
    ASSERT_GT(d.p.measure_substring(name_edit, 0, 60), width);  // wider than the field
    EXPECT_GT(d.p.pt_view, 0);
    EXPECT_LE(d.p.pt_caret_x, width);
    // pt_view is the number of leading bytes scrolled out of sight, so with the caret at the end
    // the visible string is the remaining 60 - pt_view letters.
    EXPECT_EQ(d.text(90007), std::string(static_cast<std::size_t>(60 - d.p.pt_view), 'W'));  // #pt_visible
    d.keys({key_home});
    EXPECT_EQ(d.p.pt_view, 0);
    EXPECT_EQ(d.p.pt_caret_x, 0);
    d.keys({key_end});
    const double scrolled = d.p.pt_view;
    // Leaves ten of the sixty letters. The view must move back as the text shrinks, or letters
    // would stay hidden although there is room for them.
    d.keys(std::vector<int>(50, key_backspace));
    EXPECT_LT(d.p.pt_view, scrolled);
    EXPECT_EQ(d.p.pt_view, 0);  // ten letters fit: everything shows again
}

TEST(NameEditor, TheCaretBlinksOncePerSecond) {
    Dialog d;
    d.keys_text("Lead");
    const int x = static_cast<int>(text_x + d.p.pt_caret_x), y = static_cast<int>(field_y + 15);
    // Components are truncated, not rounded: 0.36 * 255 is 91.8 and gives 91, or 0x5B.
    const uint32_t gold = 0xFFC9A35B;  // (0.79, 0.64, 0.36)
    // The frame advances the clock by a sixtieth of a second before drawing, so that step is taken
    // off first.
    d.now = 2000.1 - 1.0 / 60.0;  // the frame runs at 2000.1: in the first half of a second
    d.frame();
    EXPECT_EQ(d.pixel(x, y), gold);
    d.now = 2000.6 - 1.0 / 60.0;
    d.frame();
    EXPECT_NE(d.pixel(x, y), gold);
}

TEST(NameEditor, TheCaretShowsInAWindowBelowFullSize) {
    for (auto [w, h] : {std::pair{460, 690}, std::pair{256, 384}}) {
        MenuDriver d(true, w, h);
        // Set before the click, because the pill's coordinates are those of a window 512 wide. The
        // two windows give about 0.9 and exactly 0.5.
        d.unit = w / 512.0;
        d.click(MenuDriver::save_pill_x, MenuDriver::bar_y);
        ASSERT_TRUE(d.editor_open());
        d.now = 2000.1 - 1.0 / 60.0;  // the caret's visible half second
        d.frame();
        // A caret 16 units tall: 14 pixels here, 8 at half size.
        const int caret_x = static_cast<int>(d.p.pt_fx + 9 * d.p.name_scale + d.p.pt_caret_x);
        const int top = static_cast<int>(d.p.pt_fy), bottom = static_cast<int>(d.p.pt_fy + d.p.pt_fh);
        // Three columns around the computed position are searched, so the result does not depend
        // on which column a fractional caret edge falls in.
        const int gold = tolvanek_test::count_pixels(d, caret_x - 1, top, caret_x + 2, bottom,
                                                     [](uint32_t c) { return c == 0xFFC9A35B; });
        EXPECT_GE(gold, 8) << w << " x " << h;
    }
}

}  // namespace
