// The coverage rasterizer against an independent oracle (the exact area of each polygon clipped to each
// pixel), the bit-exact blends of the normal and additive modes, and the buffer bookkeeping that lets a
// flush clear only what was touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "runtime/gfx/hq_rasterizer.h"
#include "runtime/gfx/hq_shapes.h"
#include "runtime/gfx/raster/raster.h"

namespace {

using jsfx::HqPoint;
using jsfx::HqPolygon;
using jsfx::HqPolygons;
using jsfx::HqRasterizer;
using jsfx::raster::Bitmap;
using jsfx::raster::Pixel;

// ---- oracle: signed area of a polygon clipped to one pixel (Sutherland-Hodgman on a convex window) ----

HqPolygon clip_half_plane(const HqPolygon& in, int axis, double bound, bool keep_above) {
    // Keeps the part of the polygon on one side of the line x = bound (axis 0) or y = bound (axis
    // 1). Points exactly on the line count as inside for both directions. Empty input gives empty
    // output, because the loop and its modulo never run.
    HqPolygon out;
    const auto coord = [axis](const HqPoint& p) { return axis == 0 ? p.x : p.y; };
    const auto inside = [&](const HqPoint& p) { return keep_above ? coord(p) >= bound : coord(p) <= bound; };
    for (std::size_t i = 0; i < in.size(); ++i) {
        const HqPoint& a = in[i];
        const HqPoint& b = in[(i + 1) % in.size()];
        const bool ia = inside(a), ib = inside(b);
        if (ia) out.push_back(a);
        // The two ends lie on different sides, so their coordinates differ and the division cannot
        // be by zero. With a.x = 1, b.x = 5 and bound = 3, t is 0.5. An end exactly on the line
        // may be emitted twice, which adds no area.
        if (ia != ib) {
            const double t = (bound - coord(a)) / (coord(b) - coord(a));
            out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
    }
    return out;
}

// Shoelace formula. With y pointing down, a contour that runs clockwise on screen gives a positive
// area: the unit square (0,0), (1,0), (1,1), (0,1) gives +1. Fewer than three points give 0, so
// polygons that were clipped away need no special case.
double signed_area(const HqPolygon& poly) {
    double s = 0.0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const HqPoint& a = poly[i];
        const HqPoint& b = poly[(i + 1) % poly.size()];
        s += a.x * b.y - a.y * b.x;
    }
    return s * 0.5;
}

// Exact covered fraction of pixel (c, r): the summed signed clipped areas, magnitude clamped to 1.
double oracle_coverage(const HqPolygons& shape, int c, int r) {
    // The signs must survive until every polygon is summed: a hole of opposite orientation
    // subtracts its area here. Taking the magnitude per polygon would fill the hole.
    double sum = 0.0;
    for (const HqPolygon& poly : shape.polygons) {
        HqPolygon p = clip_half_plane(poly, 0, c, true);
        p = clip_half_plane(p, 0, c + 1, false);
        p = clip_half_plane(p, 1, r, true);
        p = clip_half_plane(p, 1, r + 1, false);
        sum += signed_area(p);
    }
    return std::min(1.0, std::fabs(sum));
}

// The coverage the rasterizer holds for pixel (c, r): the running sum of the row's cells up to c.
double rasterizer_coverage(const HqRasterizer& h, int c, int r) {
    float sum = 0.0f;
    // Cells hold changes along the row, not coverage itself. A vertical edge at x = 3.25 leaves
    // 0.75 in cell 3 and 0.25 in cell 4, so the running sum is 0.75 at pixel 3 and 1 from pixel 4
    // on.
    for (int i = 0; i <= c; ++i) sum += h.coverage[static_cast<std::size_t>(r) * h.stride + i];
    return std::min(1.0f, std::fabs(sum));
}

// Compares exactly, without a tolerance: a tiny rounding residue left in a cell would be carried
// into the running sum of every later pixel in that row.
bool all_cells_zero(const HqRasterizer& h) {
    return std::all_of(h.coverage.begin(), h.coverage.end(), [](float v) { return v == 0.0f; });
}

// Builds 3 to 11 vertices on a circle of 0.4 to 1.0 times the given radius. Angle 0 points
// straight up and grows to the right, so ascending angles run clockwise on screen and the reversed
// list runs counterclockwise.
HqPolygon random_convex(std::mt19937& rng, double cx, double cy, double radius, bool clockwise) {
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586), scale(0.4, 1.0);
    std::vector<double> angles(3 + rng() % 9);
    for (double& a : angles) a = angle(rng);
    std::sort(angles.begin(), angles.end());
    if (!clockwise) std::reverse(angles.begin(), angles.end());
    const double r = radius * scale(rng);  // one radius: points on a circle are always convex
    HqPolygon poly;
    for (double a : angles) poly.push_back({cx + r * std::sin(a), cy - r * std::cos(a)});
    return poly;
}

// The tolerance is one 256th, a single step of the blend weight, plus a little for float rounding.
// A failed assertion leaves only this helper, so the calling loop goes on with its next shape.
void expect_matches_oracle(const HqPolygons& shape, int w, int h) {
    HqRasterizer rast;
    ASSERT_TRUE(rast.add_polygons(shape, w, h));
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            ASSERT_NEAR(rasterizer_coverage(rast, c, r), oracle_coverage(shape, c, r), 1.0 / 256 + 1e-5)
                << "pixel " << c << "," << r;
}

// Radii go down to 0.3 * 0.4 = 0.12, so some shapes fit inside one pixel, while large ones near
// the border run off the target. The standard distributions may differ between libraries, so
// nothing here may depend on particular shapes.
TEST(HqRasterizerOracle, RandomConvexPolygonsInEitherOrientation) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> pos(2.0, 30.0), rad(0.3, 12.0);
    for (int i = 0; i < 60; ++i) {
        HqPolygons shape;
        shape.polygons.push_back(random_convex(rng, pos(rng), pos(rng), rad(rng), i % 2 == 0));
        SCOPED_TRACE(i);
        expect_matches_oracle(shape, 32, 32);
    }
}

// The outer contour stays within 9 of a centre between 10 and 22, hence inside the 32 by 32
// target. Both sides add signed areas before taking the magnitude, so their agreement does not
// depend on how the hole lies within the outer polygon.
TEST(HqRasterizerOracle, PolygonsWithReversedHoles) {
    std::mt19937 rng(777);
    std::uniform_real_distribution<double> pos(10.0, 22.0);
    for (int i = 0; i < 30; ++i) {
        const double cx = pos(rng), cy = pos(rng);
        HqPolygons shape;
        shape.polygons.push_back(random_convex(rng, cx, cy, 9.0, i % 2 == 0));
        // A hole well inside the outer contour (whose radius is at least 3.6), in the other orientation.
        shape.polygons.push_back(random_convex(rng, cx + 0.3, cy - 0.2, 2.5, i % 2 != 0));
        SCOPED_TRACE(i);
        expect_matches_oracle(shape, 32, 32);
    }
}

// Seven centres over 42 rounds give six shapes each, and because 7 is odd each centre gets both
// orientations. Parts beyond the left edge matter most: they must still count in the running sums
// of the visible pixels.
TEST(HqRasterizerOracle, ShapesPartlyOffEveryEdgeOfTheTarget) {
    std::mt19937 rng(99);
    const double centres[][2] = {{-3, 10}, {21, 8}, {9, -4}, {12, 17}, {-2, -2}, {22, 18}, {10, 9}};
    for (int i = 0; i < 42; ++i) {
        HqPolygons shape;
        const auto& c = centres[i % 7];
        shape.polygons.push_back(random_convex(rng, c[0], c[1], 8.0, i % 2 == 0));
        SCOPED_TRACE(i);
        expect_matches_oracle(shape, 20, 15);
    }
}

// The orientation decides whether an inner contour cuts or fills. At the centre the ring sums to 1
// - 1 = 0, while two discs of the same orientation sum to 2, which clamps to 1; an even-odd rule
// would leave a hole there.
TEST(HqRasterizerOracle, RingBuilderLeavesItsHoleAndNestedSameOrientationFillsIt) {
    expect_matches_oracle(jsfx::hq_ring_shape(16, 16, 5, 12), 32, 32);
    HqRasterizer rast;
    ASSERT_TRUE(rast.add_polygons(jsfx::hq_ring_shape(16, 16, 5, 12), 32, 32));
    EXPECT_NEAR(rasterizer_coverage(rast, 16, 16), 0.0, 1e-6);
    HqPolygons nested = jsfx::hq_disc_shape(16, 16, 12);
    nested.polygons.push_back(jsfx::hq_disc_shape(16, 16, 5).polygons[0]);
    HqRasterizer rast2;
    ASSERT_TRUE(rast2.add_polygons(nested, 32, 32));
    EXPECT_NEAR(rasterizer_coverage(rast2, 16, 16), 1.0, 1e-6);  // the sums add and clamp to full
}

TEST(HqRasterizerCells, DocumentedSpreadsOfOneRowPiece) {
    HqRasterizer rast;
    // Adding an empty shape only sets the buffer size, which the direct add_edge calls below rely
    // on.
    ASSERT_TRUE(rast.add_polygons({}, 8, 2));
    rast.add_edge(3.25, 0, 3.25, 1, 1.0f);
    EXPECT_FLOAT_EQ(rast.coverage[3], 0.75f);
    EXPECT_FLOAT_EQ(rast.coverage[4], 0.25f);
    // Cells accumulate, so the first edge has to be cleared before the second one is measured.
    rast.reset();
    // This edge crosses pixel 3 in the upper half of the row and pixel 4 in the lower half. The
    // area to its right is 0.25 of pixel 3, 0.75 of pixel 4 and all of pixel 5; the cells hold the
    // differences 0.25, 0.5 and 0.25.
    rast.add_edge(3, 0, 5, 1, 1.0f);
    EXPECT_FLOAT_EQ(rast.coverage[3], 0.25f);
    EXPECT_FLOAT_EQ(rast.coverage[4], 0.5f);
    EXPECT_FLOAT_EQ(rast.coverage[5], 0.25f);
    EXPECT_EQ(rast.row_min[0], 3);
    EXPECT_EQ(rast.row_max[0], 5);
    EXPECT_EQ(rast.dirty_first, 0);
    EXPECT_EQ(rast.dirty_last, 0);
}

// A single NaN or infinity in a cell would spoil the rest of its row, so such edges have to be
// dropped whole, through the clipping entry point as well as through add_edge.
TEST(HqRasterizerCells, NonFiniteAndHugeCoordinatesNeverReachTheCells) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    HqRasterizer rast;
    ASSERT_TRUE(rast.add_polygons({}, 10, 10));
    rast.add_edge_clipped(nan, 1, 3, 4, 1.0f);
    rast.add_edge_clipped(1, inf, 3, 4, 1.0f);
    rast.add_edge(1, 1, 3, -inf, 1.0f);
    EXPECT_FALSE(rast.pending());
    EXPECT_TRUE(all_cells_zero(rast));

    // A column from y = -1e300 to 1e300 covers every row fully; x far outside folds onto the edges.
    HqPolygons tall;
    tall.polygons.push_back({{2, -1e300}, {3, -1e300}, {3, 1e300}, {2, 1e300}});
    // This contour runs the other way round from the column above. The two do not overlap, so the
    // row sums have magnitudes 1, 0, 1, 0 and the opposite signs vanish in the absolute value.
    tall.polygons.push_back({{-1e300, -5}, {-1e300, 50}, {1, 50}, {1, -5}});
    ASSERT_TRUE(rast.add_polygons(tall, 10, 10));
    for (int r = 0; r < 10; ++r) {
        EXPECT_NEAR(rasterizer_coverage(rast, 0, r), 1.0, 1e-6);
        EXPECT_NEAR(rasterizer_coverage(rast, 1, r), 0.0, 1e-6);
        EXPECT_NEAR(rasterizer_coverage(rast, 2, r), 1.0, 1e-6);
        EXPECT_NEAR(rasterizer_coverage(rast, 3, r), 0.0, 1e-6);
    }
}

TEST(HqRasterizerCells, BufferTooLargeToAllocateRefusesTheShape) {
    HqRasterizer rast;
    ASSERT_TRUE(rast.add_polygons(jsfx::hq_disc_shape(5, 5, 3), 10, 10));
    // About 4e18 cells of four bytes each cannot be allocated. The refusal also drops the disc
    // that was already pending, as the next two checks show.
    EXPECT_FALSE(rast.add_polygons(jsfx::hq_disc_shape(5, 5, 3), 2000000000, 2000000000));
    EXPECT_FALSE(rast.pending());
    EXPECT_TRUE(all_cells_zero(rast));
    EXPECT_TRUE(rast.add_polygons(jsfx::hq_disc_shape(5, 5, 3), 10, 10));  // usable again afterwards
    EXPECT_TRUE(rast.pending());
}

// Rotates through the three ways a batch can end: flush, size change and reset. A cell missed by
// the touched-range bookkeeping would survive as a non-zero value.
TEST(HqRasterizerCells, FlushAndResizeClearEveryTouchedCell) {
    std::mt19937 rng(5);
    HqRasterizer rast;
    Bitmap target(40, 30);
    for (int i = 0; i < 20; ++i) {
        HqPolygons shape;
        shape.polygons.push_back(random_convex(rng, 5.0 + i, 4.0 + i, 6.0, i % 2 == 0));
        ASSERT_TRUE(rast.add_polygons(shape, 40, 30));
        if (i % 3 == 0) rast.flush(&target, 0xFFFFFFFFu, 0, 1.0f);
        if (i % 3 == 1) {
            // The width 25 + i equals 40 only at i = 15, which is not in this branch, so the size
            // really changes each time. The shape is then pending at the new size, and the next
            // round's 40 by 30 call discards it.
            ASSERT_TRUE(rast.add_polygons(shape, 25 + i, 30));  // a size change discards
        }
        if (i % 3 == 2) rast.reset();
        EXPECT_FALSE(rast.pending() && i % 3 != 1);
        if (!rast.pending()) {
            EXPECT_TRUE(all_cells_zero(rast)) << i;
        }
    }
    // The last round, i = 19, takes the resize branch and leaves its shape pending, so this reset
    // has real work to do.
    rast.reset();
    EXPECT_TRUE(all_cells_zero(rast));
    // First 0 and last -1 form the empty row range: a loop from first to last visits nothing.
    EXPECT_EQ(rast.dirty_first, 0);
    EXPECT_EQ(rast.dirty_last, -1);
}

// ---- blending ----

struct Canvas {
    Canvas(int w, int h, Pixel fill) : bitmap(w, h) { std::fill_n(bitmap.bits(), w * h, fill); }
    // Steps by row_span rather than by the width. There is no range check, so x and y must lie
    // inside the bitmap.
    Pixel at(int x, int y) { return bitmap.bits()[y * bitmap.row_span() + x]; }
    Bitmap bitmap;
};

HqPolygons square(double x, double y, double side) {
    HqPolygons s;
    s.polygons.push_back({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}});
    return s;
}

// The top byte of the colour word is stored like the other channels and does not weaken the blend;
// only the separate alpha argument does that.
TEST(HqRasterizerFlush, UnitSquareAtAlphaOneWritesExactlyTheColourWord) {
    Canvas canvas(4, 4, 0x11223344u);
    HqRasterizer rast;
    ASSERT_TRUE(rast.add_polygons(square(0, 0, 1), 4, 4));
    rast.flush(&canvas.bitmap, 0x80C0FFEEu, 0, 1.0f);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.at(x, y), x == 0 && y == 0 ? 0x80C0FFEEu : 0x11223344u);
    EXPECT_FALSE(rast.pending());
}

// Each of the four pixels is covered 0.5 * 0.5 = 0.25, a weight of 64 out of 256. The channel
// becomes 255 + (0 - 255) * 192 / 256 = 255 - 191 = 64; rounding the negative quotient down
// instead of towards zero would give 63.
TEST(HqRasterizerFlush, HalfShiftedSquareGivesWeight64InFourPixels) {
    Canvas canvas(4, 4, 0);
    HqRasterizer rast;
    ASSERT_TRUE(rast.add_polygons(square(0.5, 0.5, 1), 4, 4));
    rast.flush(&canvas.bitmap, 0xFFFFFFFFu, 0, 1.0f);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.at(x, y), x < 2 && y < 2 ? 0x40404040u : 0u) << x << "," << y;
}

// Full coverage of pixel (0, 0) in the given mode and alpha over one background: the resulting pixel.
Pixel blend_full(int mode, float alpha, Pixel color, Pixel background) {
    Canvas canvas(2, 2, background);
    HqRasterizer rast;
    // ASSERT_TRUE cannot be used here, since it needs a function that returns void.
    EXPECT_TRUE(rast.add_polygons(square(0, 0, 1), 2, 2));
    rast.flush(&canvas.bitmap, color, mode, alpha);
    EXPECT_EQ(canvas.at(1, 1), background);
    return canvas.at(0, 0);
}

// The expected words pin the direction of rounding as well as the formula: at half alpha white
// over black gives 0x80, but black over white gives 0x7F.
TEST(HqRasterizerFlush, BlendTable) {
    struct Case {
        int mode;
        float alpha;
        Pixel color, background, expected;
    } cases[] = {
        {1, 0.5f, 0x00C80000u, 0x00640000u, 0x00C80000u},  // add at v = 128: 100 + (200 * 128 >> 8) = 200
        {1, 1.0f, 0x00C80000u, 0x00640000u, 0x00FF0000u},  // add at full coverage clamps at 255
        {1, 1.0f, 0x01020304u, 0x10203040u, 0x11223344u},  // every channel, alpha included
        {0, 0.5f, 0xFFFFFFFFu, 0x00000000u, 0x80808080u},  // 255 + (0 - 255) * 128 / 256 = 128
        {0, 0.5f, 0x00000000u, 0xFFFFFFFFu, 0x7F7F7F7Fu},  // 0 + 255 * 128 / 256 truncated = 127
        {0, 2.0f, 0x12345678u, 0xFFFFFFFFu, 0x12345678u},  // alpha above 1 blends like 1
        {0, 0.0f, 0x12345678u, 0xFFFFFFFFu, 0xFFFFFFFFu},  // alpha 0 discards the batch
        {0, std::numeric_limits<float>::quiet_NaN(), 0x12345678u, 0xABCDEF01u, 0xABCDEF01u},
        {0, 0.001f, 0xFFFFFFFFu, 0u, 0u},  // v = 0.756 truncates to 0: left alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " alpha " << c.alpha);
        EXPECT_EQ(blend_full(c.mode, c.alpha, c.color, c.background), c.expected);
    }
}

TEST(HqRasterizerFlush, OtherModesBlendThroughPutPixelWithCoverageTimesAlpha) {
    for (int mode = 2; mode <= 5; ++mode) {
        SCOPED_TRACE(mode);
        Canvas canvas(3, 1, 0x80604020u), expected(3, 1, 0x80604020u);
        HqRasterizer rast;
        HqPolygons bar;
        // The bar covers pixel 0 fully, pixel 1 by half and pixel 2 not at all, so the reference
        // calls use alpha 0.8 and 0.4 and leave the third pixel at its background.
        bar.polygons.push_back({{0, 0}, {1.5, 0}, {1.5, 1}, {0, 1}});
        ASSERT_TRUE(rast.add_polygons(bar, 3, 1));
        rast.flush(&canvas.bitmap, 0xFF40C0A0u, mode, 0.8f);
        jsfx::raster::put_pixel(expected.bitmap.surface(), 0, 0, 0xFF40C0A0u, 0.8f, mode);
        jsfx::raster::put_pixel(expected.bitmap.surface(), 1, 0, 0xFF40C0A0u, 0.5f * 0.8f, mode);
        for (int x = 0; x < 3; ++x) EXPECT_EQ(canvas.at(x, 0), expected.at(x, 0)) << x;
        // Equality alone would also hold if neither path drew anything, so this checks that the
        // mode really changes the pixel.
        EXPECT_NE(canvas.at(0, 0), 0x80604020u);
    }
}

// A target of another size is refused outright, not clipped, and the batch is dropped all the
// same. Otherwise its cells would leak into the next batch.
TEST(HqRasterizerFlush, WrongSizedOrMissingTargetDiscardsWithoutDrawing) {
    Canvas small(3, 3, 7);
    HqRasterizer rast;
    ASSERT_TRUE(rast.add_polygons(square(0, 0, 2), 4, 4));
    rast.flush(&small.bitmap, 0xFFFFFFFFu, 0, 1.0f);
    EXPECT_EQ(small.at(0, 0), 7u);
    EXPECT_FALSE(rast.pending());
    ASSERT_TRUE(rast.add_polygons(square(0, 0, 2), 4, 4));
    rast.flush(nullptr, 0xFFFFFFFFu, 0, 1.0f);
    EXPECT_FALSE(rast.pending());
    EXPECT_TRUE(all_cells_zero(rast));
}

// Up to a common sign, the cells are 0.5 at 1 and 2 and -0.5 at 10 and 11. The sum is therefore
// 0.5 at pixel 1, 1 from 2 to 9, 0.5 at 10 and back to 0 at 11.
TEST(HqRasterizerFlush, RunOfFullCoverageIsFilledAndPartialEdgesBlend) {
    Canvas canvas(12, 3, 0);
    HqRasterizer rast;
    HqPolygons bar;
    bar.polygons.push_back({{1.5, 0}, {10.5, 0}, {10.5, 1}, {1.5, 1}});
    ASSERT_TRUE(rast.add_polygons(bar, 12, 3));
    rast.flush(&canvas.bitmap, 0xFF00FF00u, 0, 1.0f);
    EXPECT_EQ(canvas.at(0, 0), 0u);
    EXPECT_EQ(canvas.at(1, 0), 0x80008000u);
    for (int x = 2; x <= 9; ++x) EXPECT_EQ(canvas.at(x, 0), 0xFF00FF00u) << x;
    EXPECT_EQ(canvas.at(10, 0), 0x80008000u);
    EXPECT_EQ(canvas.at(11, 0), 0u);
    EXPECT_EQ(canvas.at(5, 1), 0u);
}

// The left side at x = -3 has to be folded onto column 0. If it were dropped, the running sum
// would start at 0 and change only at x = 2, leaving pixels 0 and 1 empty and filling the rest of
// the row.
TEST(HqRasterizerFlush, ShapeHalfLeftOfTheTargetCoversTheVisiblePixelsFully) {
    Canvas canvas(6, 6, 0);
    HqRasterizer rast;
    ASSERT_TRUE(rast.add_polygons(square(-3, 1, 5), 6, 6));
    rast.flush(&canvas.bitmap, 0xFFFFFFFFu, 0, 1.0f);
    for (int y = 1; y <= 5; ++y) {
        EXPECT_EQ(canvas.at(0, y), 0xFFFFFFFFu);
        EXPECT_EQ(canvas.at(1, y), 0xFFFFFFFFu);
        EXPECT_EQ(canvas.at(2, y), 0u);
    }
}

}  // namespace
