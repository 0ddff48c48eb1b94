// Fonts and text: the gfx_setfont rules, flag letters, both line engines, measuring, numbers, bad
// strings, UTF-8 text in the platform faces and the glyph cache.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/gfx/gfx_builtins.h"
#include "runtime/gfx/text/cached_font.h"
#include "runtime/gfx/text/text_lines.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

using namespace jsfx;
using builtins::gfx_drawstr;
using builtins::gfx_setfont;

// A multi-character constant as the script writes it: 'bi' is 'b' * 256 + 'i'.
constexpr double letters(const char* s) {
    double v = 0;
    // The cast keeps bytes above 127 positive where char is signed. 'bi' comes to 98 * 256 + 105 =
    // 25193.
    for (; *s; ++s) v = v * 256 + static_cast<unsigned char>(*s);
    return v;
}

class TextTest : public GfxFixture {
protected:
    // The tests below count on this 200 by 60 size: their pixel copies take 200 * 60 values and
    // their scans stop at those edges.
    void SetUp() override { g.begin_frame(p, 200, 60, 1.0); }
    // String slot n holding `text`; answers its handle.
    double text(int n, const std::string& s) {
        // The handle is just the slot number, so a second call with the same n replaces the text
        // behind every handle already given out for it.
        p.string_slots[static_cast<std::size_t>(n)] = s;
        return n;
    }
    int count_set() {
        int n = 0;
        for (int i = 0; i < g.framebuffer_width() * g.framebuffer_height(); ++i) n += g.framebuffer_bits()[i] != 0;
        return n;
    }
    // Only the pixels are cleared. The pen stays where the last draw left it, so a test that
    // repeats a draw must also reset gfx_x and gfx_y.
    void wipe() { std::fill_n(g.framebuffer_bits(), g.framebuffer_width() * g.framebuffer_height(), 0u); }
    TextSize measure(double handle) {
        // No real measurement is negative, so a -1 that comes back means the built-in did not
        // write that output.
        double w = -1, h = -1, s = handle;
        builtins::gfx_measurestr(p, &s, &w, &h);
        return {w, h};
    }
};

TEST_F(TextTest, SetFontRuleTable) {
    const double arial = text(1, "Arial"), empty = text(2, "");
    const struct {
        const char* name;
        std::vector<double> args;
        double answer;
        int font_index;
        double texth;
    } steps[] = {
        {"index 0 turns the font off", {0}, 1, -1, 8},
        {"index 129 turns it off", {129}, 1, -1, 8},
        {"no arguments turn it off", {}, 1, -1, 8},
        {"a never-defined slot turns it off", {3}, 1, -1, 8},
        {"define slot 2 with an empty face: Arial 14", {2, empty, 14}, 1, 1, 14},
        {"define slot 4 with a face only: size 10", {4, arial}, 1, 3, 10},
        {"select slot 2 again", {2}, 1, 1, 14},
        {"size 0 gives a line height of 1", {5, arial, 0}, 1, 4, 1},
        {"size 1 too", {6, arial, 1}, 1, 5, 1},
        {"index 2.9 floors to slot 2", {2.9}, 1, 1, 14},
        {"NaN index turns it off", {NAN}, 1, -1, 8},
    };
    // The steps run in order on one context and lean on each other: slot 3 must still be undefined
    // at its step, and selecting slot 2 by number alone works only because an earlier step defined
    // it. Script slots count from 1 and font_index from 0, so slot 2 reads back as 1; -1 means no
    // font, with the built-in height of 8.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(call(gfx_setfont, p, s.args), s.answer);
        EXPECT_EQ(g.font_index, s.font_index);
        EXPECT_EQ(p.gfx_texth, s.texth);
    }
    EXPECT_EQ(g.fonts[1].face, "Arial");
    EXPECT_EQ(g.fonts[1].size, 14);
    g.begin_frame(p, 200, 60, 1.0);
    EXPECT_EQ(p.gfx_texth, 8.0);  // no current font at the frame start
    // The selection outlives the frame: begin_frame sets gfx_texth again from the font that is
    // still current, 14 here.
    call(gfx_setfont, p, {2});
    g.begin_frame(p, 200, 60, 1.0);
    EXPECT_EQ(p.gfx_texth, 14.0);
}

TEST_F(TextTest, ASlotWhoseFaceWasNotMadeIsNeverSelected) {
    call(gfx_setfont, p, {2, text(1, "Arial"), 14});
    ASSERT_EQ(g.font_index, 1);
    // The slot is filled by hand with a default-constructed CachedFont and a height of 0, because
    // asking for an unknown face gets a substitute and would not produce this state.
    FontSlot& failed = g.fonts[4];  // slot 5, as a face that could not be made leaves it
    failed.font.reset(new CachedFont());
    failed.face = "Broken";
    failed.size = 12;
    failed.height = 0;
    EXPECT_EQ(call(gfx_setfont, p, {5}), 0.0);
    EXPECT_EQ(g.font_index, 1);  // the previous font stays current
    EXPECT_EQ(p.gfx_texth, 14.0);
    // Writing the index directly goes around gfx_setfont's refusal, so this checks that
    // current_font and begin_frame also reject such a slot: null from the one, the built-in height
    // of 8 from the other.
    g.font_index = 4;
    EXPECT_EQ(g.current_font(), nullptr);
    g.begin_frame(p, 200, 60, 1.0);
    EXPECT_EQ(p.gfx_texth, 8.0);
}

TEST_F(TextTest, FlagLettersTable) {
    const double face = text(1, "Arial");
    const struct {
        double flags;
        uint32_t bits;
    } cases[] = {
        {letters("bi"), 0x3000000}, {letters("BI"), 0x3000000}, {letters("u"), 0x4000000}, {0.5, 0},
        {-5, 0}, {4294967295.0, 0}, {NAN, 0}, {letters("mso"), 0x40 | 0x80 | 0x100}, {letters("y"), 0x3},
        {letters("bq"), 0x1000000},
    };
    for (const auto& c : cases) {
        // Slot 7 is redefined for every case, so each result must replace the bits of the one
        // before. Case does not matter, and an unknown letter adds nothing: 'bq' gives only the
        // bit for b. Values that are not letters, such as 0.5, -5 or NaN, give 0.
        call(gfx_setfont, p, {7, face, 12, c.flags});
        EXPECT_EQ(g.fonts[6].flags, c.bits) << c.flags;
    }
}

TEST_F(TextTest, RedefiningWithTheSameArgumentsRebuildsNothing) {
    const double face = text(1, "Arial");
    call(gfx_setfont, p, {2, face, 14});
    // font_generation counts redefinitions: it must stand still when face, size and flags repeat,
    // and go up by one when the size changes from 14 to 15.
    const uint64_t generation = g.cache.font_generation;
    const CachedFont* font = g.fonts[1].font.get();
    call(gfx_setfont, p, {2, face, 14});
    EXPECT_EQ(g.cache.font_generation, generation);
    call(gfx_setfont, p, {2, face, 15});
    EXPECT_EQ(g.cache.font_generation, generation + 1);
    EXPECT_EQ(g.fonts[1].font.get(), font);  // the cached font object is reused
}

TEST_F(TextTest, BuiltInFontMeasuresCellsTabsAndLines) {
    const struct {
        std::string s;
        double w, h;
    } cases[] = {{"ab\tc", 64, 8}, {"a", 8, 8}, {"a b", 24, 8}, {"ab ", 16, 8}, {"a\nbcd", 24, 16},
                 {"a\n\nb", 8, 24}, {"abc\rd", 24, 8}, {"x\n", 8, 8}};
    // A cell is 8 by 8 and the widest line sets the width: "a\nbcd" is 3 cells by 2 lines. A
    // trailing space or newline adds nothing, though an empty line in the middle counts. In
    // "ab\tc" the total of 8 cells leaves 5 to the tab.
    for (const auto& c : cases) {
        const TextSize size = measure(text(3, c.s));
        EXPECT_EQ(size.width, c.w) << c.s;
        EXPECT_EQ(size.height, c.h) << c.s;
    }
}

TEST_F(TextTest, MeasuringLeavesTheVariablesWhenNothingIsMeasured) {
    EXPECT_EQ(measure(text(3, "")).width, -1.0);
    // -2 names no target at all. Without one even a good string is not measured, and both outputs
    // keep their old values.
    p.gfx_dest = -2;
    EXPECT_EQ(measure(text(3, "abc")).width, -1.0);
    p.gfx_dest = 9;  // an empty slot
    EXPECT_EQ(measure(text(3, "abc")).height, -1.0);
}

TEST_F(TextTest, DrawStringMovesThePenAndBadStringsDrawAsSuch) {
    p.gfx_x = 2.7, p.gfx_y = 3.2;
    EXPECT_EQ(call(gfx_drawstr, p, {text(3, "abc")}), 3.0);
    EXPECT_EQ(p.gfx_x, 26.0);  // floor(2.7) + 24
    EXPECT_EQ(p.gfx_y, 3.0);
    EXPECT_GT(count_set(), 0);
    p.gfx_x = 0, p.gfx_y = 20;
    // 5000 names no string here, yet it is returned unchanged, as a good handle is.
    EXPECT_EQ(call(gfx_drawstr, p, {5000}), 5000.0);
    EXPECT_EQ(p.gfx_x, 96.0);  // "<bad string>" is 12 cells
    p.gfx_x = 0, p.gfx_y = 0;
    call(gfx_drawstr, p, {text(3, "a\n\nb")});
    EXPECT_EQ(p.gfx_y, 16.0);  // the top of the third line
    EXPECT_EQ(p.gfx_x, 8.0);
}

TEST_F(TextTest, DrawNumberDigitsTable) {
    const struct {
        double digits;
        std::string shown;
    } cases[] = {{2, "3.14"}, {-3, "3"}, {40, "3.1415899999999999"}, {1.5, "3.14"}, {NAN, "3"}};
    // The digit count is rounded and held to 0..16: 1.5 acts as 2, -3 as 0, 40 as 16, and NaN
    // counts as 0.
    for (const auto& c : cases) {
        wipe();
        p.gfx_x = 1.5, p.gfx_y = 4;
        double n = 3.14159, d = c.digits;
        EXPECT_EQ(builtins::gfx_drawnumber(p, &n, &d), 3.14159);
        EXPECT_EQ(p.gfx_x, 1 + 8.0 * static_cast<double>(c.shown.size())) << c.digits;
        EXPECT_EQ(p.gfx_y, 4.0);
        // The picture is kept before the wipe and compared with gfx_drawstr drawing the expected
        // text, which checks the digits themselves and not just how many there are.
        const std::vector<raster::Pixel> number(g.framebuffer_bits(), g.framebuffer_bits() + 200 * 60);
        wipe();
        // gfx_drawnumber started from 1.5 floored to 1, so the string has to start at 1 for the
        // pixels to line up.
        p.gfx_x = 1, p.gfx_y = 4;
        call(gfx_drawstr, p, {text(3, c.shown)});
        EXPECT_EQ(std::vector<raster::Pixel>(g.framebuffer_bits(), g.framebuffer_bits() + 200 * 60), number) << c.shown;
    }
}

TEST_F(TextTest, AlignmentNeedsAllThreeArguments) {
    const double abc = text(3, "ab");
    p.gfx_x = 10, p.gfx_y = 0;
    call(gfx_drawstr, p, {abc, 1, 110, 20});  // centred between 10 and 110: starts at 10 + 50 - 8
    EXPECT_EQ(pixel_at(g.framebuffer, 52 + 1, 1), 0u);
    int first = -1;
    // Columns are scanned from the left. The break leaves only the inner loop; the test on first
    // then ends the outer one, so first is the leftmost inked column.
    for (int x = 0; x < 200 && first < 0; ++x)
        for (int y = 0; y < 8; ++y)
            if (pixel_at(g.framebuffer, x, y)) {
                first = x;
                break;
            }
    EXPECT_GE(first, 52);
    EXPECT_LT(first, 60);
    wipe();
    p.gfx_x = 10;
    call(gfx_drawstr, p, {abc, 1});  // flags without right and bottom are ignored
    bool left_edge = false;
    // Ink in column 11 or 12 means that the text began at the pen, x = 10, and was not centred.
    for (int y = 0; y < 8; ++y) left_edge |= pixel_at(g.framebuffer, 11, y) || pixel_at(g.framebuffer, 12, y);
    EXPECT_TRUE(left_edge);
}

TEST_F(TextTest, ClippedBuiltInTextStaysInItsBoxAndReportsTargetPositions) {
    p.gfx_x = 50, p.gfx_y = 10;
    call(gfx_drawstr, p, {text(3, "abcd"), 0, 66, 30});  // flags 0: clipped to 50..65
    // Four cells of 8 from 50 give 82, although drawing stopped at the box edge of 66.
    EXPECT_EQ(p.gfx_x, 82.0);  // the pen in target pixels, as without clipping
    EXPECT_EQ(p.gfx_y, 10.0);
    for (int y = 0; y < 60; ++y)
        for (int x = 66; x < 200; ++x) ASSERT_EQ(pixel_at(g.framebuffer, x, y), 0u) << x << "," << y;
    EXPECT_GT(count_set(), 0);
    wipe();
    p.gfx_x = 50, p.gfx_y = 10;
    call(gfx_drawstr, p, {text(3, "abcd"), 0, 50, 30});  // an empty box draws nothing
    EXPECT_EQ(count_set(), 0);
    wipe();
    p.gfx_x = 0, p.gfx_y = 0;
    // The pen is the box's top left corner, so the box is 0,0 to 100,40. "ab" is 16 by 8 and lands
    // on columns 84..99, from row 32 down.
    call(gfx_drawstr, p, {text(3, "ab"), 2 | 8, 100, 40});  // right and bottom aligned
    int set_inside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (pixel_at(g.framebuffer, x, y)) {
                ASSERT_GE(x, 84);  // 100 - 16
                ASSERT_GE(y, 32);  // 40 - 8
                ASSERT_LT(x, 100);
                ++set_inside;
            }
    EXPECT_GT(set_inside, 0);
}

class PlatformTextTest : public TextTest {
protected:
    // Selects slot 1 with `face` at `size`.
    void use(const char* face, double size, double flags = 0) {
        // A failed ASSERT returns from this helper only; the test that called it goes on. The face
        // name sits in string slot 9, so it does not overwrite the text that tests keep in slot 3.
        ASSERT_EQ(call(gfx_setfont, p, {1, text(9, face), size, flags}), 1.0);
    }
};

TEST_F(PlatformTextTest, LineHeightIsTheSizeAndLinesStack) {
    use("Arial", 14);
    EXPECT_EQ(p.gfx_texth, 14.0);
    const TextSize one = measure(text(3, "Hello"));
    EXPECT_EQ(one.height, 14.0);
    EXPECT_GT(one.width, 20.0);
    EXPECT_LT(one.width, 60.0);
    EXPECT_EQ(measure(text(3, "a\n\nb")).height, 42.0);
    use("Arial", 28);
    EXPECT_EQ(measure(text(3, "Hello")).height, 28.0);
    // The size doubles, but the bound is 1.7 times, which leaves room for glyph widths that do not
    // scale exactly.
    EXPECT_GT(measure(text(3, "Hello")).width, one.width * 1.7);
}

TEST_F(PlatformTextTest, FacesAreSubstitutedNeverMissing) {
    use("Arial", 12);
    const std::string arial = g.fonts[0].font->face()->family();
    // This holds only where Liberation Sans is available to the platform; Futura below may resolve
    // to either of two families.
    EXPECT_EQ(arial, "Liberation Sans");
    use("NoSuchFaceAnywhere", 12);
    EXPECT_FALSE(g.fonts[0].font->face()->family().empty());
    use("Futura", 12);
    const std::string futura = g.fonts[0].font->face()->family();
    EXPECT_TRUE(futura == "URW Gothic" || futura == "DejaVu Sans") << futura;
}

TEST_F(PlatformTextTest, UnicodeTextRenders) {
    use("Arial", 16);
    const struct {
        const char* name;
        std::string s;
    } cases[] = {{"Cyrillic", "Привет"}, {"minus sign", "\u2212"}, {"angle quotes", "\u2039\u203A"},
                 {"Futura-free Latin", "Ag"}};
    for (const auto& c : cases) {
        wipe();
        p.gfx_x = 2, p.gfx_y = 2;
        call(gfx_drawstr, p, {text(3, c.s)});
        EXPECT_GT(count_set(), 4) << c.name;
        EXPECT_GT(p.gfx_x, 2 + 3.0) << c.name;
    }
    // Malformed UTF-8 draws replacement marks instead of failing.
    wipe();
    p.gfx_x = 2;
    // C3 opens a two-byte sequence that "(" cannot complete, and FF never occurs in UTF-8. The
    // explicit length of 4 covers exactly these bytes.
    call(gfx_drawstr, p, {text(3, std::string("a\xC3(\xFF", 4))});
    EXPECT_GT(p.gfx_x, 2.0);
}

TEST_F(PlatformTextTest, GlyphsAreCachedAfterTheFirstDraw) {
    use("Arial", 16);
    const double s = text(3, "Glyph cache");
    call(gfx_drawstr, p, {s});
    const std::size_t cached = g.fonts[0].font->cached_glyphs();
    // The text has 9 distinct characters, counting the space, so repeats such as c and h need no
    // glyph of their own.
    EXPECT_GT(cached, 5u);
    const std::vector<raster::Pixel> first(g.framebuffer_bits(), g.framebuffer_bits() + 200 * 60);
    wipe();
    // The first draw left the pen at the end of the text. Unless it goes back to 0,0 before each
    // repeat, the pixels cannot match the first picture.
    p.gfx_x = 0, p.gfx_y = 0;
    call(gfx_drawstr, p, {s});
    EXPECT_EQ(g.fonts[0].font->cached_glyphs(), cached);
    p.gfx_x = 0, p.gfx_y = 0;
    wipe();
    call(gfx_drawstr, p, {s});
    EXPECT_EQ(std::vector<raster::Pixel>(g.framebuffer_bits(), g.framebuffer_bits() + 200 * 60), first);
}

// A slot that switches between sizes every frame (as the face's display font does) must find a size it
// had before already built: same glyphs, same pixels, still counted as a redefinition by the cache.
TEST_F(PlatformTextTest, GoingBackToASizeFindsItBuilt) {
    const double s = text(3, "Sizes 21/12");
    const auto draw = [&] {
        wipe();
        p.gfx_x = 0, p.gfx_y = 0;
        call(gfx_drawstr, p, {s});
        return std::vector<raster::Pixel>(g.framebuffer_bits(), g.framebuffer_bits() + 200 * 60);
    };
    use("Futura", 21);
    // The face pointer serves as identity: getting the same address back later shows that the size
    // was found and not built again.
    const platform::FontFace* at_21 = g.fonts[0].font->face();
    const std::vector<raster::Pixel> first = draw();
    const std::size_t glyphs = g.fonts[0].font->cached_glyphs();
    use("Futura", 12);
    EXPECT_NE(g.fonts[0].font->face(), at_21);
    draw();
    const uint64_t generation = g.cache.font_generation;
    use("Futura", 21);
    EXPECT_EQ(g.cache.font_generation, generation + 1);  // a redefinition all the same
    EXPECT_EQ(g.fonts[0].font->face(), at_21);
    // Nothing has been drawn since the switch back, so these glyphs can only be the ones cached by
    // the first draw.
    EXPECT_EQ(g.fonts[0].font->cached_glyphs(), glyphs);
    EXPECT_EQ(draw(), first);
    // Another slot asking for the same face and size shares it, whatever its effect flags.
    ASSERT_EQ(call(gfx_setfont, p, {2, text(9, "Futura"), 21, letters("s")}), 1.0);
    EXPECT_EQ(g.fonts[1].font->face(), at_21);
    // The store counts face and size pairs, not slots: Futura at 21 and at 12 make two, and the
    // second slot adds none.
    EXPECT_EQ(g.font_store.size(), 2u);
    // Many sizes keep the store bounded; a face the store let go still serves the slot that holds it.
    use("Arial", 30);
    const platform::FontFace* held = g.fonts[0].font->face();
    // Slot 3 runs through twice as many sizes as the store can hold, which forces it to let
    // entries go while slot 1 keeps its own face.
    for (int size = 6; size < 6 + 2 * static_cast<int>(FontStore::capacity); ++size)
        ASSERT_EQ(call(gfx_setfont, p, {3, text(9, "Arial"), static_cast<double>(size)}), 1.0);
    EXPECT_EQ(g.font_store.size(), FontStore::capacity);
    // Only the index is passed, so slot 1 is selected without being redefined and must still have
    // the face it held.
    ASSERT_EQ(call(gfx_setfont, p, {1}), 1.0);
    EXPECT_EQ(g.fonts[0].font->face(), held);
    EXPECT_GT(measure(text(3, "Still drawn")).width, 30.0);
}

TEST_F(PlatformTextTest, AlignedAndClippedInItsBox) {
    use("Arial", 16);
    p.gfx_x = 10, p.gfx_y = 5;
    call(gfx_drawstr, p, {text(3, "Hi"), 2, 150, 40});
    // Both start values lie outside the 0..199 scan. If nothing is drawn, right stays at -1 and
    // the check against 140 fails.
    int right = -1, left = 1000;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (pixel_at(g.framebuffer, x, y)) right = std::max(right, x), left = std::min(left, x);
    EXPECT_LT(right, 150);
    EXPECT_GE(right, 140);
    EXPECT_GT(left, 120);
    wipe();
    p.gfx_x = 10, p.gfx_y = 5;
    call(gfx_drawstr, p, {text(3, "Wide text here"), 0, 40, 40});  // clipped at x = 40
    for (int y = 0; y < 60; ++y)
        for (int x = 40; x < 200; ++x) ASSERT_EQ(pixel_at(g.framebuffer, x, y), 0u);
    EXPECT_GT(count_set(), 0);
}

TEST_F(PlatformTextTest, BoldAndUnderlineChangeThePicture) {
    // Each call redefines slot 1 with other flags and draws from the same pen position on a
    // cleared framebuffer, so the counts differ only through the style.
    const auto ink = [&](double flags) {
        use("Arial", 20, flags);
        wipe();
        p.gfx_x = 2, p.gfx_y = 2;
        call(gfx_drawstr, p, {text(3, "Illi")});
        return count_set();
    };
    const int plain = ink(0);
    EXPECT_GT(ink(letters("b")), plain);
    EXPECT_GT(ink(letters("u")), plain);
}

}  // namespace
