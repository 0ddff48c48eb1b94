// The frame start and the first-draw clear: which variables a frame resets, when the framebuffer is
// resized and cleared, and with which pixel value.
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/gfx/gfx_builtins.h"
#include "runtime/gfx/gfx_context.h"
#include "runtime/gfx/gfx_state.h"
#include "runtime/gfx/raster/raster.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

using jsfx::GfxContext;
using jsfx::raster::Pixel;

// A new context has no frame yet, so its framebuffer is 0 x 0, its image slots are null and no
// font is selected. The cache's scratch bitmap is the exception and starts at 1 x 1.
TEST(GfxContextTest, ConstructionGivesEmptySlotsAndDefaults) {
    GfxContext g;
    EXPECT_EQ(g.framebuffer_width(), 0);
    EXPECT_EQ(g.framebuffer_height(), 0);
    EXPECT_EQ(g.font_index, -1);
    EXPECT_EQ(g.window_flags, 7);
    EXPECT_FALSE(g.vars_initialised);
    EXPECT_FALSE(g.rasterizer.pending());
    EXPECT_EQ(g.cache.scratch.width(), 1);
    EXPECT_EQ(g.cache.scratch.height(), 1);
    for (const auto& image : g.images) EXPECT_EQ(image, nullptr);
    EXPECT_EQ(g.current_font(), nullptr);
    EXPECT_EQ(g.current_font_height(), 0);
}

TEST_F(GfxFixture, FirstFrameWritesDefaultsOnceOnly) {
    // These values are set before the first frame to tell apart what it overwrites (colour, mode,
    // mouse state) from what it leaves to the script (gfx_x, gfx_clear).
    p.gfx_r = p.gfx_g = p.gfx_b = 0.25;
    p.gfx_mode = 3;
    p.gfx_x = 12;
    p.gfx_clear = 99;
    p.mouse_cap = 5;
    g.push_key('a');
    g.begin_frame(p, 20, 10, 1.0);
    EXPECT_EQ(p.gfx_r, 1.0);
    EXPECT_EQ(p.gfx_g, 1.0);
    EXPECT_EQ(p.gfx_b, 1.0);
    EXPECT_EQ(p.gfx_mode, 0.0);
    EXPECT_EQ(p.mouse_cap, 0.0);
    EXPECT_EQ(p.gfx_x, 12.0);
    EXPECT_EQ(p.gfx_clear, 99.0);
    EXPECT_EQ(p.gfx_texth, 8.0);
    EXPECT_EQ(g.get_char(0), 0.0);  // the key queue was emptied

    p.gfx_r = 0.25;
    p.gfx_mode = 3;
    p.gfx_a = p.gfx_a2 = 0.5;
    p.gfx_dest = 4;
    // From the second frame on, colour and mode belong to the script and persist. Only alpha,
    // gfx_a2 and the destination return to their defaults, and the size variables are refreshed.
    g.begin_frame(p, 20, 10, 1.0);
    EXPECT_EQ(p.gfx_r, 0.25);
    EXPECT_EQ(p.gfx_mode, 3.0);
    EXPECT_EQ(p.gfx_a, 1.0);
    EXPECT_EQ(p.gfx_a2, 1.0);
    EXPECT_EQ(p.gfx_dest, -1.0);
    EXPECT_EQ(p.gfx_w, 20.0);
    EXPECT_EQ(p.gfx_h, 10.0);
}

TEST_F(GfxFixture, RetinaScaleReachesOnlyScriptsThatAskForIt) {
    // Zero means the script has not asked for the scale, so the variable must stay untouched
    // although the context stores 2.0.
    p.gfx_ext_retina = 0;
    g.begin_frame(p, 4, 4, 2.0);
    EXPECT_EQ(p.gfx_ext_retina, 0.0);
    EXPECT_EQ(g.retina_scale, 2.0);
    p.gfx_ext_retina = 1;
    g.begin_frame(p, 4, 4, 2.0);
    EXPECT_EQ(p.gfx_ext_retina, 2.0);
    // The variable still holds 2.0 from the previous frame, which is nonzero and so counts as
    // asking. The context replaces the negative scale with 1.0 for its own use.
    g.begin_frame(p, 4, 4, -3.0);
    EXPECT_EQ(g.retina_scale, 1.0);
    EXPECT_EQ(p.gfx_ext_retina, -3.0);  // the scale as given, not the clamped one
}

// The frame-start and first-draw clear table: whether the frame resizes, gfx_clear, and what the
// framebuffer holds after the frame start and after the first draw.
struct ClearCase {
    const char* name;
    bool resize;
    double gfx_clear;
    Pixel after_start;  // a pixel the previous frame left at 0x12345678
    Pixel after_first_draw;
};

// gfx_clear holds red in its lowest byte while a pixel holds it in bits 16 to 23, so 255 becomes
// 0x00FF0000 and 16711680 becomes 0x000000FF. Negative values and NaN mean no clearing, and a
// value too large for the conversion counts as 0, which is black.
TEST_F(GfxFixture, FrameStartAndFirstDrawClearTable) {
    const ClearCase cases[] = {
        {"resize, clear -1: zeroed", true, -1, 0x00000000, 0x00000000},
        {"resize, clear red 255", true, 255, 0x00FF0000, 0x00FF0000},
        {"resize, clear green 65280", true, 65280, 0x0000FF00, 0x0000FF00},
        {"same size, clear -1: kept", false, -1, 0x12345678, 0x12345678},
        {"same size, clear red: first draw fills", false, 255, 0x12345678, 0x00FF0000},
        {"same size, clear blue (0xFF0000)", false, 16711680, 0x12345678, 0x000000FF},
        {"same size, clear NaN: kept", false, NAN, 0x12345678, 0x12345678},
        {"same size, clear 1e20: out of range is 0", false, 1e20, 0x12345678, 0x00000000},
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new context per case keeps the size and the touched flag of one case from reaching the
        // next. The program must be pointed back at g before this one is destroyed.
        GfxContext fresh;
        p.gfx = &fresh;
        fresh.begin_frame(p, 8, 8, 1.0);
        // Index 9 is column 1 of row 1 at width 8, and the width stays 8 when the height grows to
        // 9, so the index means the same pixel in both cases.
        fresh.framebuffer_bits()[9] = 0x12345678;
        p.gfx_clear = c.gfx_clear;
        fresh.begin_frame(p, 8, c.resize ? 9 : 8, 1.0);
        // A resize already clears at the frame start, so the frame counts as touched and the first
        // draw has nothing left to fill. At an unchanged size the clear waits for that draw.
        EXPECT_EQ(fresh.framebuffer_touched, c.resize);
        EXPECT_EQ(fresh.framebuffer_bits()[9], c.after_start);
        fresh.mark_drawn(&fresh.framebuffer, p);
        EXPECT_TRUE(fresh.framebuffer_touched);
        EXPECT_EQ(fresh.framebuffer_bits()[9], c.after_first_draw);
        fresh.framebuffer_bits()[9] = 0x0BADF00D;
        fresh.mark_drawn(&fresh.framebuffer, p);  // later draws of the frame never clear
        EXPECT_EQ(fresh.framebuffer_bits()[9], 0x0BADF00Du);
        p.gfx = &g;
    }
}

// A first draw that paints the whole framebuffer over: the frame shows what clearing and then drawing
// would show, whether or not the rectangle covers everything opaquely.
TEST_F(GfxFixture, FirstRectangleOfAFrameDrawsOverTheClearColour) {
    const struct {
        const char* name;
        // Only the first two cases cover all 64 pixels opaquely. The others leave the clear colour
        // visible somewhere, by alpha, by adding, by a missing column or row, or by drawing just
        // an outline.
        double x, y, w, h, alpha, mode, filled;
    } cases[] = {
        {"whole window, opaque copy", 0, 0, 8, 8, 1, 0, 1},
        {"larger than the window", -3.5, -2, 20, 30, 1, 0, 1},
        {"half alpha", 0, 0, 8, 8, 0.5, 0, 1},
        {"additive", 0, 0, 8, 8, 1, 1, 1},
        {"one column short", 0, 0, 7, 8, 1, 0, 1},
        {"one row short", 0, 1, 8, 8, 1, 0, 1},
        {"outline only", 0, 0, 8, 8, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GfxContext fresh;
        p.gfx = &fresh;
        p.gfx_clear = 255;
        // This first frame only sets the size, and that resize marks it touched. The second begin
        // at the same size is the one whose first draw has to deal with the clear.
        fresh.begin_frame(p, 8, 8, 1.0);
        std::fill_n(fresh.framebuffer_bits(), 64, 0x12345678u);  // what the previous frame left
        fresh.begin_frame(p, 8, 8, 1.0);
        call(jsfx::builtins::gfx_set, p, {0.2, 0.4, 0.6, c.alpha, c.mode});
        // The reference is built with the raster functions alone, clearing first and drawing
        // second, so it does not depend on how the built-in combines the two steps.
        jsfx::raster::Bitmap expected(8, 8);
        jsfx::raster::clear(expected.surface(), 0x00FF0000u);
        // Positions round down, so -3.5 becomes -4; with a width of 20 the rectangle still reaches
        // past column 7.
        const int x = static_cast<int>(std::floor(c.x)), y = static_cast<int>(std::floor(c.y));
        const int w = static_cast<int>(c.w), h = static_cast<int>(c.h);
        if (c.filled)
            jsfx::raster::fill_rect(expected.surface(), x, y, w, h, jsfx::gfx_color(p), static_cast<float>(c.alpha),
                                    jsfx::gfx_blend_mode(p));
        else
            jsfx::raster::draw_rect(expected.surface(), x, y, w - 1, h - 1, jsfx::gfx_color(p),
                                    static_cast<float>(c.alpha), jsfx::gfx_blend_mode(p));
        call(jsfx::builtins::gfx_rect, p, {c.x, c.y, c.w, c.h, c.filled});
        EXPECT_TRUE(fresh.framebuffer_touched);
        // Every pixel is compared, so a leftover of 0x12345678 from the previous frame would show
        // up wherever the rectangle does not cover.
        for (int i = 0; i < 64; ++i) ASSERT_EQ(fresh.framebuffer_bits()[i], expected.bits()[i]) << i;
        p.gfx = &g;
    }
}

TEST_F(GfxFixture, DrawIntoAnImageDoesNotClearTheFramebuffer) {
    g.begin_frame(p, 4, 4, 1.0);
    g.framebuffer_bits()[0] = 7;
    // Zero is a valid clear colour, black, so a clear triggered by mistake would wipe the 7 stored
    // above.
    p.gfx_clear = 0;
    // The size is unchanged, which leaves the framebuffer untouched and its clear still waiting
    // for a draw of its own.
    g.begin_frame(p, 4, 4, 1.0);
    g.images[3] = std::make_unique<jsfx::raster::Bitmap>(2, 2);
    g.mark_drawn(g.images[3].get(), p);
    EXPECT_EQ(g.framebuffer_bits()[0], 7u);
    EXPECT_FALSE(g.framebuffer_touched);
}

TEST(GfxContextTest, CacheSwitchIsReadAtConstruction) {
    const struct {
        const char* value;  // null: unset
        bool disabled;
    } cases[] = {{nullptr, false}, {"", false}, {"0", true}, {"0ff", true}, {"1", false}, {"no", false}};
    // The table shows that a leading digit 0 switches the cache off, so "0ff" disables it, while
    // an empty value, "1" and "no" leave it on. The variable has to be set before the context
    // below is constructed, as it is read there.
    for (const auto& c : cases) {
        if (c.value)
            setenv("JSFX_GFX_CACHE", c.value, 1);
        else
            unsetenv("JSFX_GFX_CACHE");
        GfxContext g;
        EXPECT_EQ(g.cache.disabled, c.disabled) << (c.value ? c.value : "(unset)");
    }
    // Contexts built by later tests in the same process would otherwise pick up the last value.
    unsetenv("JSFX_GFX_CACHE");
}

}  // namespace
