// The hq built-ins and the anti-aliased paths of the primitives through a drawing context: exact pixels
// of a thick line, the batch rules (one blend per batch, flushes on reads, colour changes and frame
// boundaries), and the refusals without a context or target.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <limits>

#include "runtime/gfx/gfx_builtins.h"
#include "runtime/gfx/hq_draw.h"
#include "runtime/gfx/hq_shapes.h"
#include "tests/gfx/hq_test_support.h"

namespace {

using hqtest::call;
using hqtest::HqFixture;
namespace b = jsfx::builtins;

TEST_F(HqFixture, ButtLineWidthTwoHasExactEdgePixels) {
    frame(16, 4);
    call(b::gfx_hq_line, p, {0, 0, 10, 0, 2, 0});
    g.flush_hq_batch();
    EXPECT_EQ(px(0, 0), 0x80808080u);
    for (int x = 1; x <= 9; ++x) EXPECT_EQ(px(x, 0), 0xFFFFFFFFu) << x;
    EXPECT_EQ(px(10, 0), 0x80808080u);
    EXPECT_EQ(px(11, 0), 0u);
    EXPECT_EQ(px(0, 1), 0x40404040u);
    for (int x = 1; x <= 9; ++x) EXPECT_EQ(px(x, 1), 0x80808080u) << x;
    EXPECT_EQ(px(10, 1), 0x40404040u);
    EXPECT_EQ(px(5, 2), 0u);
}

TEST_F(HqFixture, LineCapsSquareExtendsAndRoundAddsHalfDiscs) {
    frame(16, 4);
    call(b::gfx_hq_line, p, {2, 1, 10, 1, 2, 2});
    g.flush_hq_batch();
    EXPECT_EQ(px(1, 1), 0x80808080u);  // the square cap reaches x = 1.5 .. 11.5
    EXPECT_EQ(px(2, 1), 0xFFFFFFFFu);
    EXPECT_EQ(px(11, 1), 0x80808080u);
    frame(17, 4);  // a resize clears
    call(b::gfx_hq_line, p, {2, 1, 10, 1, 2});  // round cap by default
    g.flush_hq_batch();
    EXPECT_GT(red(1, 1), 0u);
    EXPECT_LT(red(1, 1), 255u);
    EXPECT_EQ(px(6, 1), 0xFFFFFFFFu);
}

TEST_F(HqFixture, DiscRadiusAndArcBandWithRoundEnds) {
    frame();
    call(b::gfx_hq_disc, p, {20, 15, 10});
    g.flush_hq_batch();
    EXPECT_EQ(px(20, 15), 0xFFFFFFFFu);
    EXPECT_EQ(px(20, 4), 0u);   // above the top vertex (20.5, 5.5)
    EXPECT_GT(red(20, 5), 0u);  // the pixel holding the top vertex is partly covered
    frame(41, 30);
    call(b::gfx_hq_disc, p, {20, 15, 0});
    g.flush_hq_batch();
    EXPECT_EQ(px(20, 15), 0u);

    frame(42, 30);
    call(b::gfx_hq_arc, p, {20, 15, 8, 0, 3.141592653589793, 2});
    g.flush_hq_batch();
    EXPECT_EQ(px(20, 15), 0u);            // the centre stays empty
    EXPECT_EQ(px(28, 15), 0xFFFFFFFFu);   // the band at 3 o'clock
    EXPECT_EQ(px(12, 15), 0u);            // nothing at 9 o'clock
    const uint32_t top_end = red(20, 6);  // the band's butt end straight up
    frame(43, 30);
    call(b::gfx_hq_arc, p, {20, 15, 8, 0, 3.141592653589793, 2, 1});
    g.flush_hq_batch();
    EXPECT_GT(red(19, 7), 0u);  // the round end reaches left of the butt end
    EXPECT_GE(red(20, 6), top_end);
}

TEST_F(HqFixture, RrectEdgesLieOnTheCoordinates) {
    frame();
    call(b::gfx_hq_rrect, p, {2, 3, 10, 5, 0});
    g.flush_hq_batch();
    EXPECT_EQ(px(2, 3), 0xFFFFFFFFu);
    EXPECT_EQ(px(11, 7), 0xFFFFFFFFu);
    EXPECT_EQ(px(1, 3), 0u);
    EXPECT_EQ(px(12, 7), 0u);
    EXPECT_EQ(px(2, 8), 0u);
}

TEST_F(HqFixture, AreaUnderPolylineReadsMemoryPoints) {
    frame();
    p.memory[100] = 0, p.memory[101] = 10;  // xs
    p.memory[200] = 10, p.memory[201] = 0;  // ys
    call(b::gfx_hq_area, p, {100, 200, 2, 20});
    g.flush_hq_batch();
    // The quadrilateral (0.5, 10.5), (10.5, 0.5), (10.5, 20.5), (0.5, 20.5).
    EXPECT_EQ(px(5, 15), 0xFFFFFFFFu);
    EXPECT_EQ(px(1, 20), 0x80808080u);  // half of the bottom row
    EXPECT_EQ(px(5, 21), 0u);
    EXPECT_EQ(px(11, 15), 0u);
    EXPECT_EQ(px(2, 2), 0u);  // above the slope

    frame(41, 30);
    call(b::gfx_hq_area, p, {100, 200, 1, 20});  // one point draws nothing
    call(b::gfx_hq_area, p, {100, 200, std::numeric_limits<double>::quiet_NaN(), 20});
    EXPECT_FALSE(g.rasterizer.pending());
}

TEST_F(HqFixture, OverlapsBlendOnceInABatchAndTwiceAcrossARasterCall) {
    frame();
    p.gfx_a = 0.5;
    call(b::gfx_hq_disc, p, {20, 15, 6});
    call(b::gfx_hq_disc, p, {20, 15, 6});
    g.flush_hq_batch();
    EXPECT_EQ(red(20, 15), 128u);

    frame(41, 30);
    p.gfx_a = 0.5;
    call(b::gfx_hq_disc, p, {20, 15, 6});
    call(b::gfx_rect, p, {0, 0, 1, 1});  // a raster call flushes the batch first
    call(b::gfx_hq_disc, p, {20, 15, 6});
    g.flush_hq_batch();
    EXPECT_EQ(red(20, 15), 192u);  // 255 + (128 - 255) * 128 / 256
}

TEST_F(HqFixture, BatchFlushesOnPixelReadColourChangeAndFrameBoundaries) {
    frame();
    call(b::gfx_hq_disc, p, {20, 15, 5});
    ASSERT_TRUE(g.rasterizer.pending());
    double r = 0, gr = 0, bl = 0;
    p.gfx_x = 20, p.gfx_y = 15;
    b::gfx_getpixel(p, &r, &gr, &bl);
    EXPECT_EQ(r, 1.0);  // the read sees the shape
    EXPECT_FALSE(g.rasterizer.pending());

    call(b::gfx_hq_disc, p, {5, 5, 3});
    p.gfx_g = 0;  // a new colour word: the white disc lands before the magenta one is queued
    call(b::gfx_hq_disc, p, {30, 20, 3});
    EXPECT_EQ(px(5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(px(30, 20), 0u);
    EXPECT_EQ(g.pending_hq_color, 0xFFFF00FFu);
    g.begin_frame(p, 40, 30, 1.0);  // the frame start flushes into the unchanged framebuffer
    EXPECT_EQ(px(30, 20), 0xFFFF00FFu);

    call(b::gfx_hq_disc, p, {10, 20, 3});
    g.flush_hq_batch();  // the frame end
    EXPECT_EQ(px(10, 20), 0xFFFF00FFu);
}

TEST_F(HqFixture, AlphaModeAndTargetSplitBatches) {
    frame();
    call(b::gfx_hq_disc, p, {10, 10, 3});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    p.gfx_a = nan;  // a NaN alpha never equals the pending one
    call(b::gfx_hq_disc, p, {30, 10, 3});
    EXPECT_EQ(px(10, 10), 0xFFFFFFFFu);
    p.gfx_a = 1;
    call(b::gfx_hq_disc, p, {30, 10, 3});  // flushes the NaN batch, which draws nothing
    EXPECT_EQ(px(30, 10), 0u);
    p.gfx_mode = 1;
    call(b::gfx_hq_disc, p, {30, 20, 3});
    EXPECT_EQ(px(30, 10), 0xFFFFFFFFu);
    EXPECT_EQ(g.pending_hq_mode, 1);
    p.gfx_dest = -2;  // no target: the pending batch stays as it is
    call(b::gfx_hq_disc, p, {5, 25, 3});
    EXPECT_TRUE(g.rasterizer.pending());
    EXPECT_EQ(g.pending_hq_target, &g.framebuffer);
    jsfx::submit_hq_polygons(g, p, &g.framebuffer, jsfx::HqPolygons{});  // nor does an empty shape
    EXPECT_EQ(g.pending_hq_mode, 1);
}

TEST_F(HqFixture, WithoutAContextNothingHappens) {
    TestProgram lone;
    EXPECT_EQ(call(b::gfx_hq_line, lone, {0, 0, 5, 5, 1}), 0.0);
    EXPECT_EQ(call(b::gfx_hq_arc, lone, {0, 0, 5, 0, 1, 1}), 0.0);
    EXPECT_EQ(call(b::gfx_hq_rrect, lone, {0, 0, 5, 5, 1}), 0.0);
    EXPECT_EQ(call(b::gfx_hq_disc, lone, {0, 0, 5}), 0.0);
    EXPECT_EQ(call(b::gfx_hq_area, lone, {0, 0, 5, 1}), 0.0);
}

TEST_F(HqFixture, NonFiniteArgumentsDrawNothingAndHugeOnesStayInRange) {
    frame();
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    call(b::gfx_hq_line, p, {nan, 0, 5, 5, 1});
    call(b::gfx_hq_disc, p, {inf, 3, 5});
    call(b::gfx_hq_arc, p, {10, 10, 5, nan, 1, 2, 1});
    call(b::gfx_hq_rrect, p, {-1e300, -1e300, 3e300, 3e300, 5});
    call(b::gfx_hq_line, p, {-1e18, 5, 1e18, 5, 2, 0});
    g.flush_hq_batch();
    EXPECT_EQ(px(20, 5), 0xFFFFFFFFu);  // the huge line still crosses the target
    EXPECT_EQ(px(20, 20), 0xFFFFFFFFu);  // so does the huge rectangle
}

TEST_F(HqFixture, PrimitivePathsFollowTheirShapes) {
    frame();
    jsfx::hq_path_line(g, p, &g.framebuffer, 0, 0, 10, 10);
    jsfx::hq_path_circle(g, p, &g.framebuffer, 25, 10, 4, true);
    jsfx::hq_path_circle(g, p, &g.framebuffer, 25, 22, 4, false);
    std::array<double, 7> corners{0, 20, 10, 20, 10, 29, 99};
    std::array<double*, 7> corner_args{};
    for (std::size_t i = 0; i < corners.size(); ++i) corner_args[i] = &corners[i];
    jsfx::hq_path_polygon(g, p, &g.framebuffer, 7, corner_args.data());
    g.flush_hq_batch();
    EXPECT_GT(red(5, 5), 200u);    // the diagonal through pixel centres
    EXPECT_EQ(px(0, 10), 0u);
    EXPECT_EQ(px(25, 10), 0xFFFFFFFFu);  // filled disc of radius 4.45
    EXPECT_EQ(px(25, 22), 0u);           // the ring leaves its centre
    EXPECT_GT(red(29, 22), 240u);  // the ring between 3.5 and 4.5 around 25.5
    EXPECT_EQ(px(9, 27), 0xFFFFFFFFu);   // the triangle of the first six values
    EXPECT_EQ(px(1, 27), 0u);

    frame(41, 30);
    jsfx::hq_path_roundrect(g, p, &g.framebuffer, 2, 2, 10, 8, 0);
    jsfx::hq_path_arc(g, p, &g.framebuffer, 30, 15, 6, 0, 3.141592653589793);
    g.flush_hq_batch();
    EXPECT_EQ(px(2, 5), 0xFFFFFFFFu);  // the 1-pixel frame centred on x = 2.5
    EXPECT_EQ(px(6, 5), 0u);
    EXPECT_GT(red(36, 15), 240u);  // the band between 5.5 and 6.5
    EXPECT_EQ(px(24, 15), 0u);
}

}  // namespace
