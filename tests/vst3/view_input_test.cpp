// Keys, menus and drops as the view receives them.
#include <gtest/gtest.h>

#include "view_fixture.h"
#include "vst3/key_codes.h"
#include "vst3/menu.h"

namespace {

using namespace view_test;
using jsfx::platform::KeyEvent;
using jsfx::platform::MenuItem;
using jsfx::platform::NamedKey;

// Feeds keys, menu texts and dropped files to the view by direct calls and checks what comes out
// in the drawing context shared with the program. Key events become codes that are queued and also
// kept in a set of held keys; menu texts are parsed into numbered items, of which the headless
// window's choose function picks one; drops fill a file list. Most view tests build a fresh rig,
// so queues and held keys do not carry over between them. The code table, menu parser and URI list
// decoder are plain functions and are tested without a view.
TEST(KeyCodes, Table) {
    struct Case {
        NamedKey key;
        uint32_t character;
        int32_t code;
    };
    const Case cases[] = {
        {NamedKey::left, 0, 1818584692}, {NamedKey::up, 0, 30064},     {NamedKey::delete_key, 0, 6579564},
        {NamedKey::return_key, 13, 13},  {NamedKey::enter, 0, 13},      {NamedKey::right, 0, 1919379572},
        {NamedKey::down, 0, 1685026670}, {NamedKey::page_up, 0, 1885828464}, {NamedKey::page_down, 0, 1885824110},
        {NamedKey::home, 0, 1752132965}, {NamedKey::end, 0, 6647396},   {NamedKey::insert, 0, 6909555},
        {NamedKey::back, 8, 8},          {NamedKey::tab, 9, 9},         {NamedKey::escape, 27, 27},
        {NamedKey::space, 32, 32},       {NamedKey::none, 'a', 97},     {NamedKey::none, 0x44F, 0x44F},
        {NamedKey::none, 31, 0},         {NamedKey::none, 0x110000, 0},
    };
    // A named key wins over its character: enter with character 0 still gives 13. Without a name
    // the character itself is the code, but 31, just below space, and 0x110000, just past the last
    // Unicode code point, both give 0.
    for (const Case& c : cases) EXPECT_EQ(jsfx::vst3::key_code(c.key, c.character), c.code) << c.code;
}

TEST(ViewKeys, CaptureDecidesCaseAndConsumption) {
    ViewRig rig;
    jsfx::GfxContext& g = rig.pair.shared().gfx;
    KeyEvent a{true, NamedKey::none, 'a', jsfx::platform::modifier::shift};
    EXPECT_FALSE(rig.view.on_key(a));  // not capturing: the host gets it too
    EXPECT_EQ(g.keys.pop(), 97);
    // The flag changes both results for the same event: the code goes from 97 ('a') to 65 ('A'),
    // and on_key now returns true, so the host no longer gets the key.
    rig.program().gfx_hq_keys = 1;
    EXPECT_TRUE(rig.view.on_key(a));
    EXPECT_EQ(g.keys.pop(), 65);
    EXPECT_EQ(g.held_keys.count(65), 1u);
    // Shift is still set in the event, so this release carries the same character and modifiers as
    // the press.
    a.down = false;
    rig.view.on_key(a);
    EXPECT_EQ(g.held_keys.count(65), 0u);
    // A key without a code is seen (it wakes the view) but goes nowhere.
    EXPECT_FALSE(rig.view.on_key(KeyEvent{true, NamedKey::none, 3, 0}));
    EXPECT_TRUE(rig.view.key_seen);
    EXPECT_TRUE(g.keys.empty());
}

// A key let go after the modifier it was pressed with types another character on release; the one
// it pressed is the one that stops being held.
TEST(ViewKeys, ReleaseLetsGoOfTheCodeThePhysicalKeyPressed) {
    struct Case {
        uint32_t pressed, released;  // characters of the press and of the release
        unsigned modifiers;          // held at the press only
        uint8_t physical_key;
        int32_t held_code;
    };
    const Case cases[] = {
        {'L', 'l', jsfx::platform::modifier::shift, 46, 76},
        {'!', '1', jsfx::platform::modifier::shift, 10, 33},
        {'l', 'L', 0, 46, 108},
    };
    for (const Case& c : cases) {
        ViewRig rig;
        rig.program().gfx_hq_keys = 1;
        jsfx::GfxContext& g = rig.pair.shared().gfx;
        rig.view.on_key(KeyEvent{true, NamedKey::none, c.pressed, c.modifiers, c.physical_key});
        EXPECT_EQ(g.held_keys.count(c.held_code), 1u) << c.held_code;
        // The release comes without modifiers, as if shift had been let go first. In the first
        // case 'L' was held as 76 and the release types 'l' (108); only physical key 46 ties the
        // two together, and without that match 76 would stay held.
        rig.view.on_key(KeyEvent{false, NamedKey::none, c.released, 0, c.physical_key});
        EXPECT_TRUE(g.held_keys.empty()) << c.held_code;
    }
    // Without the physical key (a host's key call) the release names the key itself.
    ViewRig rig;
    jsfx::GfxContext& g = rig.pair.shared().gfx;
    rig.view.on_key(KeyEvent{true, NamedKey::none, 'a', 0, 0});
    rig.view.on_key(KeyEvent{false, NamedKey::none, 'b', 0, 0});
    // The release named 'b' (98), which was not held, so the 97 from the press stays.
    EXPECT_EQ(g.held_keys.count(97), 1u);
}

// One line per item: id, flags, label; submenus indented.
void describe(const std::vector<MenuItem>& items, std::string indent, std::vector<std::string>& out) {
    for (const MenuItem& m : items) {
        if (m.separator) {
            out.push_back(indent + "---");
        } else if (m.is_submenu) {
            out.push_back(indent + m.label + " {");
            // Passes the same list down, so nested lines land between the opening and closing
            // brace of their parent.
            describe(m.submenu, indent + "  ", out);
            out.push_back(indent + "}");
        } else {
            out.push_back(indent + std::to_string(m.id) + (m.disabled ? " #" : "") + (m.checked ? " !" : "") + " " +
                          m.label);
        }
    }
}

TEST(Menu, Numbering) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // Only entries that can be chosen take a number, counted straight through submenus. In the
    // first case Copy is 1 and Paste 2, the empty field is a separator, More has no number,
    // Disabled still uses up 3, Last is 4 and Quit 5. A '<' marks the last item of its submenu,
    // and '<' alone closes it without adding an item. A trailing '|' adds nothing, while a lone
    // '|' gives one separator.
    const Case cases[] = {
        {"Copy|!Paste||>More|#Disabled|<Last|Quit",
         {"1 Copy", "2 ! Paste", "---", "More {", "  3 # Disabled", "  4 Last", "}", "5 Quit"}},
        {">A|>B|x|<y|<z", {"A {", "  B {", "    1 x", "    2 y", "  }", "  3 z", "}"}},
        {"Only", {"1 Only"}},
        {"|", {"---"}},
        {"a|>Sub", {"1 a", "Sub {", "}"}},
        {"#!both|!#again", {"1 # ! both", "2 # ! again"}},
        {"a|", {"1 a"}},
        {">S|x|<|y", {"S {", "  1 x", "}", "2 y"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        describe(jsfx::vst3::parse_menu(c.text), "", lines);
        EXPECT_EQ(lines, c.lines) << c.text;
    }
}

TEST(ViewMenu, AnswersTheChosenEntryAtLogicalPosition) {
    ViewRig rig;
    // items[3] is More, since the separator occupies index 2; its second entry is Last, whose id
    // is 4.
    rig.window.choose = [](const std::vector<MenuItem>& items) { return items[3].submenu[1].id; };
    EXPECT_EQ(rig.view.show_menu("Copy|!Paste||>More|#Disabled|<Last|Quit", 40, 50), 4);
    EXPECT_EQ(rig.window.menu_x, 40);
    EXPECT_EQ(rig.window.menu_y, 50);
    rig.window.choose = nullptr;  // dismissed
    EXPECT_EQ(rig.view.show_menu("a|b", 0, 0), 0);
    // A null text gives 0, the same answer as a dismissed menu.
    EXPECT_EQ(rig.view.show_menu(nullptr, 0, 0), 0);
    // Through the drawing context's call-back, as gfx_showmenu reaches it.
    rig.window.choose = [](const std::vector<MenuItem>&) { return 2; };
    ASSERT_TRUE(rig.pair.shared().gfx.menu_callback);
    EXPECT_EQ(rig.pair.shared().gfx.menu_callback("x|y", 1, 1), 2);
}

TEST(ViewMenu, NoWindowNoMenuAndCallbackGoesWithTheView) {
    ViewRig rig;
    {
        // This view gets no window, so show_menu has nothing to open and returns 0. It uses the
        // same controller as the rig's view.
        jsfx::vst3::View lone(*rig.pair.controller, 100, 100);
        EXPECT_EQ(lone.show_menu("a", 0, 0), 0);
    }
    // Empty once the inner view is destroyed, even though the rig's own view is still alive.
    EXPECT_FALSE(rig.pair.shared().gfx.menu_callback);
}

TEST(ViewDrop, PathsReachTheProgramAndATickRuns) {
    ViewRig rig;
    rig.view.on_drop({"/tmp/a.wav", "/tmp/b.wav"}, 30, 40);
    // No tick is called here: on_drop itself ran the draw section once.
    EXPECT_EQ(rig.program().runs, 1);
    EXPECT_EQ(rig.pair.shared().gfx.dropped_files, (std::vector<std::string>{"/tmp/a.wav", "/tmp/b.wav"}));
    EXPECT_EQ(rig.program().mouse_x, 30.0);
    // Nothing dropped: the list stays, a gesture was begun, and the next tick ends it.
    ViewRig second;
    second.view.on_drop({}, 1, 1);
    EXPECT_TRUE(second.view.gesture_open);
    second.view.tick();
    EXPECT_FALSE(second.view.gesture_open);
}

TEST(UriList, OnlyLocalFilesDecoded) {
    struct Case {
        std::string text;
        std::vector<std::string> paths;
    };
    // An empty host or localhost counts as local; another host or scheme drops the line. %20
    // becomes a space, a decoded %00 ends the path there, and malformed escapes such as %zz or a
    // cut-off %4 stay as written. Lines may end in CRLF, in LF alone or at the end of the text.
    const Case cases[] = {
        {"file:///tmp/a%20b.wav\r\nfile:///tmp/c.wav\r\n", {"/tmp/a b.wav", "/tmp/c.wav"}},
        {"# comment\r\nhttp://example.com/x.wav\r\nfile://localhost/srv/x.wav", {"/srv/x.wav"}},
        {"file://otherhost/srv/x.wav\nsmb://h/x\n", {}},
        {"file:///tmp/cut%00.wav/rest\n", {"/tmp/cut"}},
        {"file:///tmp/%zz%4", {"/tmp/%zz%4"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(jsfx::platform::file_paths_from_uri_list(c.text), c.paths) << c.text;
}

}  // namespace
