// The input built-ins: the key queue and held keys, window flags, menus, dropped files and the cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/gfx/gfx_builtins.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

using namespace jsfx;
using builtins::gfx_getchar;
using builtins::gfx_getdropfile;
using builtins::gfx_setcursor;
using builtins::gfx_showmenu;

TEST_F(GfxFixture, KeyQueueKeepsTheLast256InOrder) {
    for (int i = 1; i <= 300; ++i) g.push_key(i);
    // 300 keys into 256 places: the oldest 44 are dropped, so the first one read is 45.
    for (int i = 45; i <= 300; ++i) ASSERT_EQ(call(gfx_getchar, p, {0}), i);
    EXPECT_EQ(call(gfx_getchar, p, {0}), 0.0);
    g.push_key('x');
    g.push_key('y');
    EXPECT_EQ(call(gfx_getchar, p, {-1}), 'x');   // below 1 pops too
    EXPECT_EQ(call(gfx_getchar, p, {NAN}), 'y');
    EXPECT_EQ(call(gfx_getchar, p, {}), 0.0);
}

TEST_F(GfxFixture, HeldKeysAndWindowFlags) {
    // 65536 asks for the window flags instead of a key: 7 is 4 + 2 + 1, so all three are set at
    // the start.
    EXPECT_EQ(call(gfx_getchar, p, {65536}), 7.0);
    // The four characters packed into one number, first character highest: 0x6C656674.
    const double left = 1818584692;  // 'left'
    EXPECT_EQ(call(gfx_getchar, p, {left}), 0.0);
    g.set_key_held(1818584692, true);
    // Held twice but released once below: keys are kept as held or not held, without counting.
    g.set_key_held(1818584692, true);
    EXPECT_EQ(call(gfx_getchar, p, {left}), 1.0);
    EXPECT_EQ(call(gfx_getchar, p, {left + 0.7}), 1.0);
    g.set_key_held(1818584692, false);
    EXPECT_EQ(call(gfx_getchar, p, {left}), 0.0);
    g.set_key_held(99, false);  // releasing a key not held changes nothing
    g.set_window_flags(0, 1, 0);
    // 5 is 4 + 1: the bit worth 2 is now off.
    EXPECT_EQ(call(gfx_getchar, p, {65536}), 5.0);
    EXPECT_EQ(call(gfx_getchar, p, {1e300}), 0.0);
    TestProgram without;
    EXPECT_EQ(call(gfx_getchar, without, {65536}), 0.0);
}

TEST_F(GfxFixture, MenuGoesThroughTheCallback) {
    p.string_slots[1] = "first|second";
    p.string_slots[2] = "";
    EXPECT_EQ(call(gfx_showmenu, p, {1}), 0.0);  // no callback installed
    std::string shown;
    int at_x = 0, at_y = 0;
    // Records what it was asked and always answers 2, so an answer of 0 further down shows that
    // the callback's choice was not used.
    g.menu_callback = [&](const char* menu, int x, int y) {
        shown = menu, at_x = x, at_y = y;
        return 2;
    };
    // Tells truncation from flooring: -3.5 must arrive as -3, where flooring would give -4.
    p.gfx_x = 10.9, p.gfx_y = -3.5;
    EXPECT_EQ(call(gfx_showmenu, p, {1}), 2.0);
    EXPECT_EQ(shown, "first|second");
    EXPECT_EQ(at_x, 10);
    EXPECT_EQ(at_y, -3);
    shown.clear();
    EXPECT_EQ(call(gfx_showmenu, p, {2}), 0.0);  // empty text shows nothing
    EXPECT_EQ(call(gfx_showmenu, p, {5000}), 0.0);
    EXPECT_EQ(call(gfx_showmenu, p, {}), 0.0);
    EXPECT_TRUE(shown.empty());
    // An exception from the callback must not escape the built-in; it counts as no choice.
    g.menu_callback = [](const char*, int, int) -> int { throw std::runtime_error("no menu"); };
    EXPECT_EQ(call(gfx_showmenu, p, {1}), 0.0);
}

TEST_F(GfxFixture, DroppedFilesTable) {
    EXPECT_EQ(call(gfx_getdropfile, p, {0}), 0.0);
    g.dropped_files = {"/tmp/a.wav", "/tmp/b.wav"};
    // Indexes start at 0, so with two files 1 is the last valid one and 2 is already past the end.
    EXPECT_EQ(call(gfx_getdropfile, p, {1}), 1.0);
    EXPECT_EQ(call(gfx_getdropfile, p, {2}), 0.0);
    EXPECT_EQ(call(gfx_getdropfile, p, {1e300}), 0.0);
    EXPECT_EQ(call(gfx_getdropfile, p, {NAN, 3}), 1.0);  // NaN counts as 0
    EXPECT_EQ(p.string_slots[3], "/tmp/a.wav");
    // The answer tells whether the index names a file, not whether its name could be stored.
    EXPECT_EQ(call(gfx_getdropfile, p, {1, 10001}), 1.0);  // a literal is not writable: answered all the same
    EXPECT_EQ(call(gfx_getdropfile, p, {1, 90000}), 1.0);
    EXPECT_EQ(call(gfx_getdropfile, p, {-1e300}), 0.0);  // negative empties the list
    EXPECT_TRUE(g.dropped_files.empty());
    EXPECT_EQ(call(gfx_getdropfile, p, {0}), 0.0);
}

// Ids are truncated toward zero and limited to the 32-bit range; NaN becomes 0.
TEST_F(GfxFixture, CursorIdTable) {
    const struct {
        double id;
        int32_t stored;
    } cases[] = {{32649, 32649}, {NAN, 0}, {1e20, 2147483647}, {-1e20, -2147483648}, {-7.9, -7}, {2.5, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(call(gfx_setcursor, p, {c.id}), 0.0);
        EXPECT_EQ(p.cursor_id, c.stored) << c.id;
    }
    // The id is stored in the program, so this works without a graphics context. A call without
    // arguments keeps the last id.
    TestProgram without;
    call(gfx_setcursor, without, {32512});
    EXPECT_EQ(without.cursor_id, 32512);
    call(gfx_setcursor, without, {});
    EXPECT_EQ(without.cursor_id, 32512);
}

}  // namespace
