// The drawing state shared by every built-in: colour word, blend mode, blit flags, target resolution,
// gfx_set's defaults and the trace line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "runtime/gfx/gfx_builtins.h"
#include "runtime/gfx/gfx_state.h"
#include "runtime/gfx/raster/blend.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

using namespace jsfx;

TEST_F(GfxFixture, ColourWordChannelTable) {
    const struct {
        double v;
        uint32_t byte;
    } cases[] = {{1.0, 255}, {0.999, 254}, {1.5, 255}, {-0.1, 0}, {NAN, 0}, {0.5, 127}, {0.0, 0},
                 {1e20, 0}, {-1e20, 0}, {INFINITY, 0}, {8421504.0, 255}, {0.00393, 1}};
    // The expected bytes fit value * 255 cut to a whole number, then clamped to 0..255: 0.999
    // gives 254.745 and so 254. 8421504 * 255 is 2147483520, just inside a signed 32-bit int, so
    // it clamps to 255; 1e20 and infinity lie beyond that range and give 0.
    for (const auto& c : cases) {
        p.gfx_r = p.gfx_g = p.gfx_b = p.gfx_a2 = 0;
        p.gfx_r = c.v;
        EXPECT_EQ(gfx_color(p), c.byte << 16) << "red " << c.v;
        p.gfx_r = 0;
        p.gfx_a2 = c.v;
        EXPECT_EQ(gfx_color(p), c.byte << 24) << "alpha " << c.v;
    }
    p.gfx_r = 1, p.gfx_g = 0.5, p.gfx_b = 0.25, p.gfx_a2 = 1;
    // Alpha is the top byte, then red, green and blue: 0.5 * 255 is cut to 127 (7F) and 0.25 * 255
    // = 63.75 to 63 (3F).
    EXPECT_EQ(gfx_color(p), 0xFFFF7F3Fu);
}

TEST_F(GfxFixture, BlendModeMappingTable) {
    const struct {
        double gfx_mode;
        int mode;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {16, 1}, {17, 1}, {32, 2}, {33, 2}, {48, 3}, {64, 4}, {80, 5},
                 {96, 0}, {97, 1}, {1.9, 1}, {-1, 1}, {NAN, 0}, {1e30, 0}, {0x105, 1}};
    // A sixteens digit of 1 to 5 picks the mode whatever the low bit says, so 33 gives 2. With 0
    // or 6 there the low bit decides: 96 gives 0 and 97 gives 1.
    for (const auto& c : cases) {
        p.gfx_mode = c.gfx_mode;
        EXPECT_EQ(gfx_blend_mode(p), c.mode) << c.gfx_mode;
    }
}

TEST_F(GfxFixture, BlitFlagsTable) {
    using raster::blit_filter;
    using raster::blit_source_alpha;
    const struct {
        double gfx_mode;
        bool from_framebuffer;
        int flags;
    } cases[] = {
        {0, false, blit_filter | blit_source_alpha}, {0, true, blit_filter}, {2, false, blit_filter},
        {4, false, blit_source_alpha}, {6, false, 0}, {48, false, 3 | blit_filter | blit_source_alpha},
        {16 + 4, false, 1 | blit_source_alpha},
    };
    // In gfx_mode, 2 drops the source alpha flag and 4 drops the filter flag; a framebuffer source
    // also drops source alpha. The blend mode shares the word, so 16 + 4 gives mode 1 with source
    // alpha and no filter.
    for (const auto& c : cases) {
        p.gfx_mode = c.gfx_mode;
        EXPECT_EQ(gfx_blit_flags(p, c.from_framebuffer), c.flags) << c.gfx_mode << " " << c.from_framebuffer;
    }
}

TEST_F(GfxFixture, TargetResolutionTable) {
    g.begin_frame(p, 4, 4, 1.0);
    g.images[5] = std::make_unique<raster::Bitmap>(2, 2);
    g.images[1023] = std::make_unique<raster::Bitmap>(3, 3);
    const struct {
        double dest;
        const raster::Bitmap* target;
    } cases[] = {{-1, &g.framebuffer}, {-1.5, &g.framebuffer}, {-0.1, &g.framebuffer}, {-2, nullptr},
                 {-3, nullptr}, {NAN, nullptr}, {5, g.images[5].get()}, {5.9, g.images[5].get()},
                 {1023.9, g.images[1023].get()}, {1024, nullptr}, {6, nullptr}, {1e30, nullptr},
                 {-INFINITY, nullptr}};
    // -1.5 and -0.1 both mean the framebuffer, while -2 is already out. Image numbers lose their
    // fraction, so 1023.9 still finds the last slot; slot 6 is in range but holds no bitmap.
    for (const auto& c : cases) {
        EXPECT_EQ(g.resolve_dest(true, c.dest), c.target) << c.dest;
        EXPECT_EQ(g.resolve_dest(false, c.dest), c.target) << c.dest;
    }
}

TEST_F(GfxFixture, SetDefaultsByArgumentCount) {
    // 7 differs from any value the call below passes, so finding it afterwards shows that a
    // missing destination argument leaves gfx_dest alone.
    p.gfx_dest = 7;
    call(builtins::gfx_set, p, {0.5});
    EXPECT_EQ(p.gfx_r, 0.5);
    EXPECT_EQ(p.gfx_g, 0.5);
    EXPECT_EQ(p.gfx_b, 0.5);
    EXPECT_EQ(p.gfx_a, 1.0);
    EXPECT_EQ(p.gfx_mode, 0.0);
    EXPECT_EQ(p.gfx_a2, 1.0);
    EXPECT_EQ(p.gfx_dest, 7.0);
    // Blue falls back to red (0.2), not to the green given beside it.
    call(builtins::gfx_set, p, {0.2, 0.4});
    EXPECT_EQ(p.gfx_g, 0.4);
    EXPECT_EQ(p.gfx_b, 0.2);
    call(builtins::gfx_set, p, {0.1, 0.2, 0.3, 0.4, 16, -1, 0.6});
    EXPECT_EQ(p.gfx_b, 0.3);
    EXPECT_EQ(p.gfx_a, 0.4);
    EXPECT_EQ(p.gfx_mode, 16.0);
    EXPECT_EQ(p.gfx_dest, -1.0);
    EXPECT_EQ(p.gfx_a2, 0.6);
    call(builtins::gfx_set, p, {});  // no arguments change nothing
    EXPECT_EQ(p.gfx_r, 0.1);
    TestProgram without;
    EXPECT_EQ(call(builtins::gfx_set, without, {0.25}), 0.0);  // works without a drawing context
    EXPECT_EQ(without.gfx_r, 0.25);
}

// The trace switch is read once per process, so each case runs in a fresh process ("threadsafe" death
// tests start the test binary again).
// A program whose context has had its first frame, with the trace switch set to `trace` (null: unset)
// before anything reads it.
struct TracedFrame {
    explicit TracedFrame(const char* trace) {
        if (trace)
            setenv("JSFX_GFX_TRACE", trace, 1);
        else
            unsetenv("JSFX_GFX_TRACE");
        // begin_frame supplies the white, opaque, dest -1 state that the expected trace lines
        // show; a program without a context prints zeros there.
        p.gfx = &g;
        g.begin_frame(p, 50, 50, 1.0);
    }
    TestProgram p;
    GfxContext g;
};

void trace_rect_with_defaults() {
    TracedFrame f("");
    call(builtins::gfx_rect, f.p, {10, 20, 30, 40});
    std::exit(0);
}

void trace_precision_and_untraced_builtins() {
    TracedFrame f("1");
    call(builtins::gfx_set, f.p, {0.5});
    double r = 0, gr = 0, b = 0;
    builtins::gfx_getpixel(f.p, &r, &gr, &b);
    builtins::gfx_setpixel(f.p, &r, &gr, &b);
    f.p.gfx_x = 2.5;
    call(builtins::gfx_circle, f.p, {0.1, 1.0 / 3.0, 7});
    // Without a context the call still writes its trace line, from the program's own variables.
    TestProgram no_context;
    call(builtins::gfx_lineto, no_context, {4, 5});
    std::exit(0);
}

void trace_a_line_longer_than_its_buffer() {
    TracedFrame f("");
    // 200 arguments of 19 characters, joined by 199 two-character separators, come to 4198
    // characters before the name and state are added.
    call(builtins::gfx_triangle, f.p, std::vector<double>(200, 0.1));
    std::exit(0);
}

void no_trace_without_the_variable() {
    TracedFrame f(nullptr);
    call(builtins::gfx_rect, f.p, {1, 2, 3, 4});
    setenv("JSFX_GFX_TRACE", "", 1);  // read once: too late now
    call(builtins::gfx_rect, f.p, {1, 2, 3, 4});
    std::exit(0);
}

TEST(TraceTest, LineFormats) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is matched against the child's stderr and anchored at both ends, so an extra
    // line from an untraced built-in would fail it.
    EXPECT_EXIT(trace_rect_with_defaults(), testing::ExitedWithCode(0),
                "^gfx_rect\\(10, 20, 30, 40\\) rgba=1,1,1,1 mode=0 dest=-1 x=0 y=0\n$");
    EXPECT_EXIT(trace_precision_and_untraced_builtins(), testing::ExitedWithCode(0),
                "^gfx_circle\\(0.10000000000000001, 0.33333333333333331, 7\\) rgba=0.5,0.5,0.5,1 mode=0 dest=-1 "
                "x=2.5 y=0\ngfx_lineto\\(4, 5\\) rgba=0,0,0,0 mode=0 dest=0 x=0 y=0\n$");
    EXPECT_EXIT(trace_a_line_longer_than_its_buffer(), testing::ExitedWithCode(0),
                "^gfx_triangle\\((0.10000000000000001, ){199}0.10000000000000001\\) rgba=1,1,1,1 mode=0 dest=-1 "
                "x=0 y=0\n$");
    EXPECT_EXIT(no_trace_without_the_variable(), testing::ExitedWithCode(0), "^$");
}

}  // namespace
