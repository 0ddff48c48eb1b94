// The primitive built-ins: argument defaults, floor versus truncation, their checks, and what they leave
// undrawn (and unmarked).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/gfx/gfx_builtins.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

using namespace jsfx;
using builtins::gfx_circle;
using builtins::gfx_gradrect;
using builtins::gfx_line;
using builtins::gfx_lineto;
using builtins::gfx_rect;
using builtins::gfx_roundrect;
using builtins::gfx_triangle;

constexpr raster::Pixel white = 0xFFFFFFFF;

class PrimitivesTest : public GfxFixture {
protected:
    void SetUp() override {
        p.gfx_clear = -1;  // keep what a case drew before
        g.begin_frame(p, 16, 16, 1.0);
    }
    raster::Pixel at(int x, int y) { return pixel_at(g.framebuffer, x, y); }
    int count_set() {
        int n = 0;
        for (int i = 0; i < 16 * 16; ++i) n += g.framebuffer_bits()[i] != 0;
        return n;
    }
    std::vector<raster::Pixel> pixels() { return {g.framebuffer_bits(), g.framebuffer_bits() + 256}; }
    void wipe() { std::fill_n(g.framebuffer_bits(), 256, 0u); }
};

TEST_F(PrimitivesTest, RectFloorsPositionsAndSizes) {
    const struct {
        std::vector<double> args;
        int pixels;
        int x_in, x_out;  // a column inside and one outside row 0's run
    } cases[] = {
        {{-0.5, 0, 2, 1}, 1, 0, 1},      // columns -1 and 0
        {{0.9, 0, 2.9, 1.5}, 2, 1, 2},   // floor(0.9) = 0, width 2, height 1
        {{0, 0, 0.9, 5}, 0, -1, 0},      // width below 1: nothing
        {{0, 0, 3, 1, 0}, 3, 2, 3},      // outline of 3 x 1
        {{0, 0, 1, 1, 0.4}, 1, 0, 1},    // the outline of 1 x 1 is one pixel
        {{2, 0, 3, 3, 0.6}, 9, 4, 5},    // filled flag above 0.5
        {{NAN, 0, 3, 3}, 0, -1, 0},
        {{0, 0, NAN, 3}, 0, -1, 0},
        {{1e20, 0, 3, 3}, 0, -1, 0},
        {{-1e20, -1e20, 1e20, 1e20}, 0, -1, 0},
    };
    for (const auto& c : cases) {
        wipe();
        call(gfx_rect, p, c.args);
        EXPECT_EQ(count_set(), c.pixels) << c.args[0] << " " << c.args[2];
        if (c.x_in >= 0) {
            EXPECT_EQ(at(c.x_in, 0), white);
        }
        EXPECT_EQ(at(c.x_out, 0), 0u);
    }
    wipe();
    call(gfx_rect, p, {2, 2, 3, 3, 0});
    EXPECT_EQ(count_set(), 8);
    EXPECT_EQ(at(3, 3), 0u);
}

TEST_F(PrimitivesTest, CallsThatDrawNothingLeaveTheFramebufferUncleared) {
    g.framebuffer_bits()[0] = 0x12345678;
    p.gfx_clear = 0;
    g.begin_frame(p, 16, 16, 1.0);
    call(gfx_rect, p, {0, 0, 0.9, 4});
    call(gfx_line, p, {100, 100, 200, 200});  // clipped away: not marked
    call(gfx_roundrect, p, {0, 0, 0, 5, 2});
    call(gfx_gradrect, p, {0, 0, 0, 5, 1, 1, 1, 1});
    call(gfx_triangle, p, {0, 0, 5, 5});  // too few arguments
    EXPECT_FALSE(g.framebuffer_touched);
    EXPECT_EQ(at(0, 0), 0x12345678u);
    call(gfx_gradrect, p, {4, 4, 2, 2, 1, 0, 0});  // seven arguments: only the first-draw clear
    EXPECT_TRUE(g.framebuffer_touched);
    EXPECT_EQ(count_set(), 0);
}

TEST_F(PrimitivesTest, LineFloorsItsEnds) {
    call(gfx_line, p, {0.2, 0, 0.7, 10});
    for (int y = 0; y <= 10; ++y) EXPECT_EQ(at(0, y), white) << y;
    EXPECT_EQ(count_set(), 11);
    wipe();
    call(gfx_line, p, {-0.5, 3, 5.9, 3});
    EXPECT_EQ(count_set(), 6);  // columns -1 .. 5 clipped to 0 .. 5
}

TEST_F(PrimitivesTest, LinetoMovesThePenEvenWhenNothingIsDrawn) {
    p.gfx_x = 1, p.gfx_y = 1;
    EXPECT_EQ(call(gfx_lineto, p, {5.5, 1.5}), 5.5);
    EXPECT_EQ(p.gfx_x, 5.5);
    EXPECT_EQ(p.gfx_y, 1.5);
    EXPECT_EQ(count_set(), 5);  // (5, 1) back to (1, 1)
    call(gfx_lineto, p, {500, 900});
    EXPECT_EQ(p.gfx_x, 500.0);
    EXPECT_EQ(p.gfx_y, 900.0);
    p.gfx_dest = 3;  // an empty slot: no target, the pen stays
    call(gfx_lineto, p, {1, 1});
    EXPECT_EQ(p.gfx_x, 500.0);
    TestProgram without;
    without.gfx_x = 7;
    call(gfx_lineto, without, {1, 1});
    EXPECT_EQ(without.gfx_x, 7.0);
}

TEST_F(PrimitivesTest, CircleFillDefaultsOffAndAntiAliasingOn) {
    call(gfx_circle, p, {8, 8, 4});
    EXPECT_EQ(at(8, 8), 0u);
    EXPECT_NE(at(8, 4), 0u);
    wipe();
    call(gfx_circle, p, {8, 8, 4, 1, 0});
    EXPECT_EQ(at(8, 8), white);
    const int crisp = count_set();
    wipe();
    call(gfx_circle, p, {8, 8, 4, 1});
    EXPECT_GT(count_set(), crisp);  // the anti-aliased rim reaches further
}

TEST_F(PrimitivesTest, TriangleTruncatesAndLimitsItsPoints) {
    call(gfx_triangle, p, {0, 0, 6, 0, 0, 6});
    const auto six = pixels();
    wipe();
    call(gfx_triangle, p, {0.9, 0.9, 6.5, 0, -0.9, 6.9, 15});  // truncated: the same triangle; 7th ignored
    EXPECT_EQ(pixels(), six);
    wipe();
    std::vector<double> many;
    for (int i = 0; i < 512; ++i) many.insert(many.end(), {i % 3 == 0 ? 0.0 : i % 3 == 1 ? 6.0 : 0.0, i % 3 == 2 ? 6.0 : 0.0});
    for (int i = 0; i < 1000 - 512; ++i) many.insert(many.end(), {15.0, 15.0});  // beyond 1024 arguments: ignored
    call(gfx_triangle, p, many);
    EXPECT_EQ(pixels(), six);
}

TEST_F(PrimitivesTest, PixelBuiltinsTruncateVersusFloor) {
    g.framebuffer_bits()[0] = 0x00FF8000;
    p.gfx_x = -0.5, p.gfx_y = 0;
    double r = 0, gr = 0, b = 0;
    EXPECT_EQ(builtins::gfx_getpixel(p, &r, &gr, &b), 1.0);  // -0.5 reads column 0
    EXPECT_EQ(gr, 128 / 255.0);
    EXPECT_EQ(b, 0.0);
    double one = 1, zero = 0, half = 0.5;
    EXPECT_EQ(builtins::gfx_setpixel(p, &zero, &one, &half), 0.0);  // -0.5 writes column -1: nothing
    EXPECT_EQ(at(0, 0), 0x00FF8000u);
    p.gfx_x = 3.7, p.gfx_y = 2.2;
    p.gfx_a2 = 0.1;  // not used by setpixel: its alpha byte is 255
    builtins::gfx_setpixel(p, &zero, &one, &half);
    EXPECT_EQ(at(3, 2), 0xFF00FF7Fu);
    p.gfx_dest = -2;
    r = 42;
    builtins::gfx_getpixel(p, &r, &gr, &b);
    EXPECT_EQ(r, 42.0);  // no target: outputs unchanged
}

// Which calls of a high-quality frame become anti-aliased shapes (queued in the rasterizer's batch) and
// which stay on the raster path (drawn at once, after flushing the batch).
TEST_F(PrimitivesTest, HighQualityFrameRoutingTable) {
    using builtins::gfx_arc;
    const struct {
        const char* name;
        double (*f)(Program&, int, double* const*);
        std::vector<double> args;
        bool shape;
    } cases[] = {
        {"horizontal line stays crisp", gfx_line, {0, 0, 10, 0}, false},
        {"diagonal line", gfx_line, {0, 0, 10, 10}, true},
        {"vertical after flooring", gfx_line, {0.2, 0, 0.7, 10}, false},
        {"line with aa off", gfx_line, {0, 0, 10, 10, 0}, false},
        {"diagonal lineto", gfx_lineto, {9, 7}, true},
        {"horizontal lineto", gfx_lineto, {9, 0}, false},
        {"circle", gfx_circle, {8, 8, 4}, true},
        {"filled circle", gfx_circle, {8, 8, 4, 1}, true},
        {"circle with aa off", gfx_circle, {8, 8, 4, 1, 0}, false},
        {"arc", gfx_arc, {8, 8, 4, 0, 1}, true},
        {"arc with aa off", gfx_arc, {8, 8, 4, 0, 1, 0}, false},
        {"triangle (always)", gfx_triangle, {0, 0, 9, 0, 0, 9}, true},
        {"roundrect", gfx_roundrect, {1, 1, 10, 8, 2}, true},
        {"roundrect with aa off", gfx_roundrect, {1, 1, 10, 8, 2, 0}, false},
        {"rect never", gfx_rect, {1, 1, 3, 3}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        p.gfx_hq = 1;
        g.begin_frame(p, 16, 16, 1.0);
        wipe();
        p.gfx_x = 0, p.gfx_y = 0;
        call(c.f, p, c.args);
        EXPECT_EQ(g.rasterizer.pending(), c.shape);
        EXPECT_EQ(count_set() == 0, c.shape);  // a queued shape is not drawn until the batch is flushed
        g.flush_hq_batch();
        EXPECT_GT(count_set(), 0);
        p.gfx_hq = 0;  // the same call in an ordinary frame is always drawn at once
        g.begin_frame(p, 16, 16, 1.0);
        wipe();
        p.gfx_x = 0, p.gfx_y = 0;
        call(c.f, p, c.args);
        EXPECT_FALSE(g.rasterizer.pending());
        EXPECT_GT(count_set(), 0);
    }
    p.gfx_hq = 1;
    g.begin_frame(p, 16, 16, 1.0);
    call(gfx_line, p, {0, 0, 10, 10});
    call(gfx_rect, p, {12, 12, 2, 2});  // a raster call lands the queued shape first
    EXPECT_FALSE(g.rasterizer.pending());
    EXPECT_NE(at(5, 5), 0u);
}

TEST_F(PrimitivesTest, ImageSlotTargetsAndNoContext) {
    g.images[4] = std::make_unique<raster::Bitmap>(4, 4);
    p.gfx_dest = 4;
    call(gfx_rect, p, {0, 0, 2, 2});
    EXPECT_EQ(pixel_at(*g.images[4], 1, 1), white);
    EXPECT_EQ(count_set(), 0);
    TestProgram without;
    for (auto f : {gfx_rect, gfx_line, gfx_circle, gfx_triangle, gfx_roundrect, gfx_gradrect})
        EXPECT_EQ(call(f, without, {1, 2, 3, 4, 5, 6, 7, 8}), 0.0);
}

}  // namespace
