// The raster layer: clipping, the exact pixel sets of the shapes, and the pixel mapping of the blits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/gfx/raster/blend.h"
#include "runtime/gfx/raster/raster.h"

namespace {

using namespace jsfx::raster;

constexpr Pixel white = 0xFFFFFFFF;
constexpr Pixel one = 0x00000001;  // adding it counts how often a pixel was drawn

// Counts pixels that are not zero, so it suits only colours that leave a nonzero value on a bitmap
// that started out empty.
int count_set(Bitmap& b) {
    int n = 0;
    for (int i = 0; i < b.width() * b.height(); ++i) n += b.bits()[i] != 0;
    return n;
}
// The largest number of times any pixel was drawn, when drawn in add mode with `one`.
uint32_t max_hits(Bitmap& b) {
    // Adding `one` raises only the lowest byte, so that byte is the number of hits; the mask
    // ignores the other channels.
    uint32_t m = 0;
    for (int i = 0; i < b.width() * b.height(); ++i) m = std::max(m, b.bits()[i] & 0xFF);
    return m;
}
Pixel at(Bitmap& b, int x, int y) { return get_pixel(b.surface(), x, y); }

TEST(RasterTest, FillRectClipsToTheSurface) {
    Bitmap b(10, 10);
    // Five pixels from -3 reach up to 1, which leaves 2 x 2 = 4 pixels on the surface.
    fill_rect(b.surface(), -3, -3, 5, 5, white, 1.0f, mode_copy);
    EXPECT_EQ(count_set(b), 4);
    EXPECT_EQ(at(b, 1, 1), white);
    EXPECT_EQ(at(b, 2, 2), 0u);
    // Only the 2 x 2 corner from (8, 8) is inside, which brings the total to 8.
    fill_rect(b.surface(), 8, 8, 1000000000, 1000000000, white, 1.0f, mode_copy);
    EXPECT_EQ(count_set(b), 8);
    // The far edge works out at exactly 0 and is exclusive, so nothing may be drawn.
    fill_rect(b.surface(), -1000000000, -1000000000, 1000000000, 1000000000, white, 1.0f, mode_copy);
    EXPECT_EQ(count_set(b), 8);
    // A width of zero and a negative height are both empty, not an error and not a mirrored
    // rectangle.
    fill_rect(b.surface(), 0, 0, 0, 5, white, 1.0f, mode_copy);
    fill_rect(b.surface(), 0, 0, 5, -1, white, 1.0f, mode_copy);
    EXPECT_EQ(count_set(b), 8);
}

TEST(RasterTest, DrawRectOutlinesInclusiveCornersOnce) {
    // Width and height are distances to the far corner, which is drawn too. So 3 x 2 spans 4 x 3
    // pixels and its outline has 2 x (4 + 3) - 4 = 10, and 0 x 0 is a single pixel.
    const struct {
        int w, h, pixels;
    } cases[] = {{0, 0, 1}, {3, 0, 4}, {0, 3, 4}, {1, 1, 4}, {3, 2, 10}, {4, 4, 16}};
    for (const auto& c : cases) {
        Bitmap b(12, 12);
        // Add mode reveals a corner drawn by two sides: it would count 2. In copy mode that would
        // go unseen, yet it would show in any translucent outline.
        draw_rect(b.surface(), 2, 2, c.w, c.h, one, 1.0f, mode_add);
        EXPECT_EQ(count_set(b), c.pixels) << c.w << "x" << c.h;
        EXPECT_EQ(max_hits(b), 1u) << c.w << "x" << c.h;
        EXPECT_NE(at(b, 2 + c.w, 2 + c.h), 0u);
    }
}

TEST(RasterTest, ClipLineTable) {
    // The surface is 10 x 10 and both ends are inclusive, so kept lines end within 0 to 9. The
    // last row is 2,000,000,000 long, which still fits an int, but a product of that length with a
    // coordinate does not.
    const struct {
        int x1, y1, x2, y2;
        bool kept;
        int cx1, cy1, cx2, cy2;
    } cases[] = {
        {1, 1, 5, 5, true, 1, 1, 5, 5},
        {-10, 5, 20, 5, true, 0, 5, 9, 5},
        {5, -10, 5, 20, true, 5, 0, 5, 9},
        {-5, -5, 15, 15, true, 0, 0, 9, 9},
        {-5, -1, -1, -5, false, 0, 0, 0, 0},
        {20, 0, 30, 9, false, 0, 0, 0, 0},
        {-1000000000, 0, 1000000000, 0, true, 0, 0, 9, 0},
    };
    for (const auto& c : cases) {
        // clip_line moves the ends in place, so it gets copies and the table keeps the original
        // values for the messages.
        int x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        const bool kept = clip_line(x1, y1, x2, y2, 10, 10);
        EXPECT_EQ(kept, c.kept) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        // The ends are compared only for a kept line; the zeros in the rejected rows are
        // placeholders.
        if (kept && c.kept) {
            EXPECT_EQ(x1, c.cx1);
            EXPECT_EQ(y1, c.cy1);
            EXPECT_EQ(x2, c.cx2);
            EXPECT_EQ(y2, c.cy2);
        }
    }
}

TEST(RasterTest, LinesDrawBothEndsAndEachPixelOnce) {
    // A line has one pixel per step along its longer axis plus the first one: (0, 0) to (9, 3)
    // gives 10. Horizontal, vertical and exactly diagonal lines pass through pixel centres, so
    // anti-aliasing must not add any to them.
    const struct {
        int x1, y1, x2, y2;
        bool aa;
        int pixels;
    } cases[] = {
        {0, 0, 9, 0, false, 10}, {0, 0, 9, 0, true, 10}, {2, 1, 2, 8, true, 8},
        {0, 0, 9, 9, false, 10}, {0, 0, 9, 9, true, 10}, {0, 0, 9, 3, false, 10},
    };
    for (const auto& c : cases) {
        Bitmap b(12, 12);
        line(b.surface(), c.x1, c.y1, c.x2, c.y2, one, 1.0f, mode_add, c.aa);
        EXPECT_EQ(count_set(b), c.pixels) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " aa " << c.aa;
        EXPECT_EQ(max_hits(b), 1u);
        EXPECT_NE(at(b, c.x1, c.y1), 0u);
        EXPECT_NE(at(b, c.x2, c.y2), 0u);
    }
    // With a slope of 1/3 the line runs between rows, so its weight is shared and more than the 10
    // crisp pixels are touched.
    Bitmap b(12, 12);
    line(b.surface(), 0, 0, 9, 3, white, 1.0f, mode_copy, true);  // a shallow anti-aliased line spreads
    EXPECT_GT(count_set(b), 10);
}

TEST(RasterTest, CirclesAreSymmetricAndDrawEachPixelOnce) {
    for (const bool aa : {false, true}) {
        // With an odd size and the centre at 10, the mirror image of column x is 20 - x, and
        // radius 6 stays clear of the edges.
        Bitmap ring(21, 21), disc(21, 21);
        // Drawn by adding `one`, so a pixel shared by two mirrored parts of the shape would count
        // 2.
        circle(ring.surface(), 10, 10, 6, one, 1.0f, mode_add, aa);
        fill_circle(disc.surface(), 10, 10, 6, one, 1.0f, mode_add, aa);
        EXPECT_EQ(max_hits(ring), 1u);
        EXPECT_EQ(max_hits(disc), 1u);
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 21; ++x) {
                EXPECT_EQ(at(ring, x, y), at(ring, 20 - x, y)) << x << "," << y;
                // Swapping x and y, together with the left-right mirror above, covers all eight
                // symmetries of the circle.
                EXPECT_EQ(at(ring, x, y), at(ring, y, x)) << x << "," << y;
                EXPECT_EQ(at(disc, x, y), at(disc, 20 - x, 20 - y)) << x << "," << y;
            }
        EXPECT_NE(at(ring, 16, 10), 0u);
        EXPECT_EQ(at(ring, 10, 10), 0u);
        EXPECT_NE(at(disc, 10, 10), 0u);
        // White leaves a visible value even where a rim pixel is only partly covered; a colour of
        // 1 scaled by a partial weight might round to 0.
        Bitmap painted(21, 21);
        fill_circle(painted.surface(), 10, 10, 6, white, 1.0f, mode_copy, aa);
        // The rim is at 10 - 6 = 4; row 2 is two pixels beyond it, further than the anti-aliasing
        // may reach.
        EXPECT_NE(at(painted, 10, 4), 0u);  // on the rim
        EXPECT_EQ(at(painted, 10, 2), 0u);
    }
    Bitmap crisp(21, 21);
    fill_circle(crisp.surface(), 10, 10, 6, white, 1.0f, mode_copy, false);
    // The area of the circle is about 113 pixels; the tolerance of 12 allows for the stepped rim.
    EXPECT_NEAR(count_set(crisp), 3.14159 * 36, 12);
}

TEST(RasterTest, ArcCoversOnlyItsAngles) {
    Bitmap b(21, 21);
    // Angle 0 points up and angles grow clockwise, so a quarter turn ends at the right: (10, 2)
    // and (18, 10) are its two ends.
    arc(b.surface(), 10, 10, 8, 0.0f, 1.5707964f, white, 1.0f, mode_copy, false);  // up to right: top-right quarter
    EXPECT_NE(at(b, 10, 2), 0u);
    EXPECT_NE(at(b, 18, 10), 0u);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            if (at(b, x, y)) {
                // Every drawn pixel must lie in the top-right quarter, its two border lines
                // included.
                EXPECT_GE(x, 10);
                EXPECT_LE(y, 10);
            }
    Bitmap swapped(21, 21);
    // The order of the two angles must not matter: swapping them gives the same quarter, not the
    // other three.
    arc(swapped.surface(), 10, 10, 8, 1.5707964f, 0.0f, white, 1.0f, mode_copy, false);
    EXPECT_EQ(std::vector<Pixel>(b.bits(), b.bits() + 441), std::vector<Pixel>(swapped.bits(), swapped.bits() + 441));
}

TEST(RasterTest, PolygonsFillTheirPointsInclusively) {
    Bitmap tri(10, 10);
    fill_triangle(tri.surface(), 0, 0, 4, 0, 0, 4, one, 1.0f, mode_add);
    // The rows hold 5, 4, 3, 2 and 1 pixels; points on the long edge belong to the triangle.
    EXPECT_EQ(count_set(tri), 15);  // x + y <= 4
    EXPECT_EQ(max_hits(tri), 1u);
    Bitmap square(10, 10);
    // Corners (1, 1) to (5, 4) are both inclusive, giving 5 columns x 4 rows = 20 pixels.
    const int xs[4] = {1, 5, 5, 1}, ys[4] = {1, 1, 4, 4};
    fill_convex_polygon(square.surface(), xs, ys, 4, white, 1.0f, mode_copy);
    EXPECT_EQ(count_set(square), 20);
    Bitmap flat(10, 10);
    fill_triangle(flat.surface(), 1, 3, 8, 3, 4, 3, white, 1.0f, mode_copy);  // a degenerate triangle is its row
    // All three points lie on row 3, so the result is columns 1 to 8.
    EXPECT_EQ(count_set(flat), 8);
}

TEST(RasterTest, RoundRectHasRoundCornersAndStraightSides) {
    Bitmap b(30, 30);
    // As in draw_rect, the size is a distance: the right side is at 2 + 20 = 22 and the bottom at
    // 2 + 14 = 16.
    round_rect(b.surface(), 2, 2, 20, 14, 4, one, 1.0f, mode_add, false);
    EXPECT_EQ(at(b, 2, 2), 0u);   // corner cut off
    EXPECT_NE(at(b, 12, 2), 0u);  // top side
    EXPECT_NE(at(b, 12, 16), 0u); // bottom side
    EXPECT_NE(at(b, 2, 9), 0u);   // left side
    EXPECT_NE(at(b, 22, 9), 0u);  // right side
    EXPECT_EQ(at(b, 12, 9), 0u);  // an outline only
}

TEST(RasterTest, GradientStepsPerColumnAndRow) {
    Bitmap b(4, 3);
    // Four start values in the order red, green, blue, alpha, then what each column adds and what
    // each row adds. Here red grows by 0.25 per column and green by 0.5 per row.
    const Gradient g{0.0f, 0.0f, 1.0f, 1.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f};
    grad_rect(b.surface(), 0, 0, 4, 3, g, mode_copy);
    EXPECT_EQ(at(b, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(at(b, 2, 0), 0xFF7F00FFu);  // red 0.5 -> 127
    EXPECT_EQ(at(b, 0, 2), 0xFF00FFFFu);  // green 1.0
    // Red is 3 x 0.25 = 0.75, or 191.25 of 255, truncated to BF; green 0.5 is 127.5, truncated to
    // 7F.
    EXPECT_EQ(at(b, 3, 1), 0xFFBF7FFFu);
}

// Makes repeatable noise: the fixed seed gives the same pixels on every call, so two bitmaps can
// be filled alike and a result checked against a fresh call. `opaque` changes the alpha byte only;
// the colours stay the same. The arithmetic is unsigned, so its overflow wraps in a defined way.
std::vector<Pixel> pattern(int w, int h, bool opaque) {
    std::vector<Pixel> v;
    uint32_t seed = 99;
    for (int i = 0; i < w * h; ++i) {
        seed = seed * 1664525u + 1013904223u;
        v.push_back(opaque ? (seed | 0xFF000000u) : seed);
    }
    return v;
}
// The bitmap must hold at least as many pixels as the vector. Writing through bits() also gives it
// a new generation.
void fill_from(Bitmap& b, const std::vector<Pixel>& v) { std::copy(v.begin(), v.end(), b.bits()); }

TEST(RasterTest, UnscaledOpaqueBlitIsAnExactCopy) {
    Bitmap src(37, 23);
    fill_from(src, pattern(37, 23, true));
    // With an opaque source and no scaling, neither the filter nor source alpha may alter a single
    // bit.
    for (const int flags : {0, blit_filter, blit_filter | blit_source_alpha}) {
        Bitmap dst(37, 23);
        scaled_blit(dst.surface(), src.surface(), 0, 0, 37, 23, 0, 0, 37, 23, 1.0f, flags);
        EXPECT_EQ(std::vector<Pixel>(dst.bits(), dst.bits() + 37 * 23), pattern(37, 23, true)) << flags;
        Bitmap turned(37, 23);
        // Angle 0 must give the same exact copy through the rotating blit.
        rotated_blit(turned.surface(), src.surface(), 0, 0, 37, 23, 0, 0, 37, 23, 0.0f, 1.0f, flags, 0, 0);
        EXPECT_EQ(std::vector<Pixel>(turned.bits(), turned.bits() + 37 * 23), pattern(37, 23, true)) << flags;
    }
}

// The chunked, table-driven blit against the plain per-pixel one: every case must agree bit for bit,
// over a destination that already holds pixels (so every blend formula reads it).
TEST(RasterTest, ScaledBlitMatchesThePerPixelReference) {
    // The rows vary what could set the two blits apart: size against the chunk length, filtering,
    // source alpha, blend mode, fractional source positions, clipping, and sources too narrow to
    // have a right-hand neighbour everywhere.
    const struct {
        const char* name;
        int src_w, src_h;
        int dx, dy, dw, dh;
        float sx, sy, sw, sh, alpha;
        int flags;
        bool opaque;
    } cases[] = {
        {"plate shrink, bilinear, source alpha", 300, 170, 0, 0, 135, 77, 0, 0, 300, 170, 1.0f, blit_filter | blit_source_alpha, true},
        {"shrink of a translucent sheet", 300, 170, 3, 2, 135, 77, 0, 0, 300, 170, 1.0f, blit_filter | blit_source_alpha, false},
        {"enlarge wider than a chunk", 300, 170, -7, -3, 610, 190, 10.5f, 4.25f, 200, 60, 1.0f, blit_filter, false},
        {"nearest shrink", 300, 170, 1, 1, 99, 55, 0, 0, 300, 170, 1.0f, mode_copy, false},
        {"nearest enlarge with source alpha", 300, 170, 0, 0, 400, 180, 20, 20, 133, 60, 1.0f, blit_source_alpha, false},
        {"half alpha", 300, 170, 0, 0, 150, 85, 0, 0, 300, 170, 0.5f, blit_filter | blit_source_alpha, true},
        {"add", 300, 170, 5, 5, 150, 85, 0, 0, 300, 170, 1.0f, mode_add | blit_filter, false},
        {"multiply, source alpha", 300, 170, 0, 0, 150, 85, 0, 0, 300, 170, 0.75f, mode_multiply | blit_filter | blit_source_alpha, false},
        {"hsv", 300, 170, 0, 0, 90, 60, 30, 30, 200, 100, 1.0f, mode_hsv | blit_filter, false},
        {"source partly outside", 300, 170, -20, 10, 300, 120, -40.5f, -10, 280, 150, 1.0f, blit_filter | blit_source_alpha, false},
        {"unscaled on whole pixels", 300, 170, 12, -4, 300, 170, 0, 0, 300, 170, 1.0f, blit_source_alpha, false},
        {"unscaled, sub-pixel source", 300, 170, 0, 0, 280, 150, 0.5f, 0.25f, 280, 150, 1.0f, blit_filter, false},
        {"one pixel wide", 300, 170, 40, 40, 1, 90, 100, 0, 1, 170, 1.0f, blit_filter, false},
        {"destination mostly off the target", 300, 170, 600, 300, 100, 100, 0, 0, 100, 100, 1.0f, blit_filter, false},
        {"a source one pixel wide", 1, 20, 0, 0, 30, 40, 0, 0, 1, 20, 1.0f, blit_filter | blit_source_alpha, false},
        {"a source two pixels wide", 2, 20, 0, 0, 30, 40, 0, 0, 2, 20, 1.0f, blit_filter, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap src(c.src_w, c.src_h);
        fill_from(src, pattern(c.src_w, c.src_h, c.opaque));
        Bitmap fast(640, 360), slow(640, 360);
        // Both targets start with the same translucent noise, so a difference can come only from
        // the blits.
        fill_from(fast, pattern(640, 360, false));
        fill_from(slow, pattern(640, 360, false));
        scaled_blit(fast.surface(), src.surface(), c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh, c.alpha, c.flags);
        scaled_blit_reference(slow.surface(), src.surface(), c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh, c.alpha,
                              c.flags);
        // Counting gives one failure per case instead of up to 230,400, one for each pixel.
        int differ = 0;
        for (int i = 0; i < 640 * 360; ++i) differ += fast.bits()[i] != slow.bits()[i];
        EXPECT_EQ(differ, 0);
    }
}

// The kept-samples blit against the direct one: the first call (which samples and keeps) and later calls
// (which reuse the kept rows, with any weight and mode) must both draw what the direct blit draws.
struct KeptBlitCase {
    const char* name;
    int src_w, src_h;
    // The destination is in whole pixels and may begin or end outside the 640 x 360 target.
    int dx, dy, dw, dh;
    // The source rectangle may have fractions and may reach outside the source.
    float sx, sy, sw, sh;
    // Filter and source alpha only; the blend mode is combined in by the test, so one case serves
    // several modes.
    int flags;
    bool opaque;
};
constexpr KeptBlitCase kept_blit_cases[] = {
    {"plate shrink, bilinear, source alpha", 1024, 768, 0, 0, 460, 345, 0, 0, 1024, 768, blit_filter | blit_source_alpha, true},
    {"shrink of a translucent sheet", 600, 400, 3, 2, 301, 201, 0, 0, 600, 400, blit_filter | blit_source_alpha, false},
    {"enlarge, wider than a chunk, odd width", 300, 170, -7, -3, 612, 190, 10.5f, 4.25f, 200, 60, blit_filter, true},
    {"nearest shrink", 600, 400, 1, 1, 299, 199, 0, 0, 600, 400, mode_copy, false},
    {"nearest enlarge with source alpha", 300, 170, 0, 0, 400, 180, 20, 20, 133, 60, blit_source_alpha, true},
    {"source partly outside, clipped by the target", 300, 170, -20, 10, 700, 420, -40.5f, -10, 280, 150, blit_filter, false},
};

// Destinations that already hold pixels, so every blend formula reads them.
struct Targets {
    // Both are 640 x 360 and filled alike, one for the direct blit and one for the kept one.
    Bitmap direct{640, 360}, kept{640, 360};
    Targets() {
        fill_from(direct, pattern(640, 360, false));
        fill_from(kept, pattern(640, 360, false));
    }
};
// Expects two bitmaps of the same size, since the loop is bounded by the first one alone.
int differences(Bitmap& a, Bitmap& b) {
    int n = 0;
    for (int i = 0; i < a.width() * a.height(); ++i) n += a.bits()[i] != b.bits()[i];
    return n;
}

TEST(RasterTest, KeptScaledBlitMatchesTheDirectBlit) {
    // The first use has to sample and the second repeats it exactly. The next ones change only
    // weight and mode, and the last returns to a plain copy, to show that blending did not alter
    // the kept rows.
    const struct {
        float alpha;
        int mode;
    } uses[] = {{1.0f, mode_copy}, {1.0f, mode_copy}, {0.5f, mode_copy}, {1.0f, mode_add}, {0.75f, mode_multiply}, {1.0f, mode_copy}};
    for (const KeptBlitCase& c : kept_blit_cases) {
        SCOPED_TRACE(c.name);
        Bitmap src(c.src_w, c.src_h);
        fill_from(src, pattern(c.src_w, c.src_h, c.opaque));
        // New for each case, so its first use cannot find anything kept.
        ScaledBlitMemos memos;
        for (const auto& use : uses) {
            const int flags = c.flags | use.mode;
            // Fresh targets for every use: blending onto the previous result would mix the effects
            // of several calls.
            Targets t;
            Bitmap &direct = t.direct, &kept = t.kept;
            scaled_blit(direct.surface(), src.read_surface(), c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh, use.alpha,
                        flags);
            // The generation tells whether kept samples still belong to the source. Reading
            // through read_surface() leaves it alone; surface() would change it at each use, so
            // nothing could be reused.
            scaled_blit(kept.surface(), src.read_surface(), src.generation(), memos, c.dx, c.dy, c.dw, c.dh, c.sx, c.sy,
                        c.sw, c.sh, use.alpha, flags);
            EXPECT_EQ(differences(direct, kept), 0) << use.alpha << " " << use.mode;
        }
        // Guards the comparison above, which would also pass if the kept blit simply drew directly
        // and never used its memos.
        EXPECT_EQ(memos.uses, std::size(uses)) << "every call went through the memos";
    }
}

// A source that changes after its samples were kept (drawn into, resized, another bitmap of the same
// size, more blits than memos) is sampled afresh: the kept blit never shows the old pixels.
TEST(RasterTest, KeptScaledBlitNeverShowsAChangedSource) {
    const KeptBlitCase& c = kept_blit_cases[0];
    Bitmap src(c.src_w, c.src_h), other(c.src_w, c.src_h);
    fill_from(src, pattern(c.src_w, c.src_h, true));
    // Same colours as src but with varying alpha. The case blends by source alpha, so showing
    // src's kept samples by mistake would be visible.
    fill_from(other, pattern(c.src_w, c.src_h, false));
    ScaledBlitMemos memos;
    // All checks share one set of memos and one geometry, so the source is the only thing that can
    // make kept samples stale.
    const auto check = [&](Bitmap& from, const char* step) {
        Targets t;
            Bitmap &direct = t.direct, &kept = t.kept;
        scaled_blit(direct.surface(), from.read_surface(), c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh, 1.0f, c.flags);
        scaled_blit(kept.surface(), from.read_surface(), from.generation(), memos, c.dx, c.dy, c.dw, c.dh, c.sx, c.sy,
                    c.sw, c.sh, 1.0f, c.flags);
        EXPECT_EQ(differences(direct, kept), 0) << step;
    };
    check(src, "first");
    check(src, "again");
    // Drawing goes through src.surface(), which gives the bitmap a new generation.
    fill_rect(src.surface(), 100, 100, 300, 200, 0xFF102030u, 1.0f, mode_copy);
    check(src, "drawn into");
    // A write through the plain pointer is noticed because calling bits() already changes the
    // generation; the write itself leaves no trace.
    src.bits()[5] = 0x80FFFFFFu;
    check(src, "one pixel written through bits()");
    // Size and geometry match the previous calls, so only the generation tells the two bitmaps
    // apart.
    check(other, "another bitmap of the same size");
    // One more row changes the size while the case's 1024 x 768 source rectangle still fits.
    src.resize(c.src_w, c.src_h + 1);
    fill_from(src, pattern(c.src_w, c.src_h + 1, false));
    check(src, "resized and refilled");
    // More different blits than memos, then the first again.
    for (int i = 0; i < ScaledBlitMemos::size + 2; ++i) {
        // Position and width both depend on i, so no two calls can share kept samples. Two more
        // calls than there are memos force older ones to be replaced.
        Targets t;
            Bitmap &direct = t.direct, &kept = t.kept;
        scaled_blit(direct.surface(), src.read_surface(), i, 0, 400 + i, 300, 0, 0, 1024, 768, 1.0f, c.flags);
        scaled_blit(kept.surface(), src.read_surface(), src.generation(), memos, i, 0, 400 + i, 300, 0, 0, 1024, 768,
                    1.0f, c.flags);
        EXPECT_EQ(differences(direct, kept), 0) << i;
    }
    check(src, "after the memos were all replaced");
}

TEST(RasterTest, BitmapGenerationsChangeWithEveryWayToWrite) {
    // Two new bitmaps of equal size must differ, so that one cannot be mistaken for the other when
    // kept samples are looked up.
    Bitmap a(4, 4), b(4, 4);
    EXPECT_NE(a.generation(), b.generation());
    const uint64_t start = a.generation();
    (void)a.read_surface();
    (void)static_cast<const Bitmap&>(a).bits();
    EXPECT_EQ(a.generation(), start) << "reading keeps the generation";
    (void)a.surface();
    const uint64_t drawn = a.generation();
    // Handing out a writable surface counts as a change even when nothing is written, because
    // later writes through it cannot be seen.
    EXPECT_NE(drawn, start);
    (void)a.bits();
    EXPECT_NE(a.generation(), drawn);
    const uint64_t before_resize = a.generation();
    // false means the size was already right. The generation then stays, so samples kept from the
    // bitmap remain usable.
    EXPECT_FALSE(a.resize(4, 4));
    EXPECT_EQ(a.generation(), before_resize) << "a resize to the same size changes nothing";
    EXPECT_TRUE(a.resize(5, 4));
    EXPECT_NE(a.generation(), before_resize);
}

TEST(RasterTest, NearestDoublingRepeatsEachPixel) {
    Bitmap src(2, 2), dst(4, 4);
    const std::vector<Pixel> px = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
    fill_from(src, px);
    scaled_blit(dst.surface(), src.surface(), 0, 0, 4, 4, 0, 0, 2, 2, 1.0f, mode_copy);
    // Each source pixel covers a 2 x 2 block: destination (3, 1) reads index (1 / 2) * 2 + 3 / 2 =
    // 1, the top-right source pixel.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(at(dst, x, y), px[static_cast<std::size_t>((y / 2) * 2 + x / 2)]);
}

TEST(RasterTest, BlitSourceRectangleIsClippedToTheSource) {
    Bitmap src(10, 10), dst(20, 20);
    fill_from(src, pattern(10, 10, true));
    // Half of the rectangle lies outside the source: those destination pixels stay untouched.
    scaled_blit(dst.surface(), src.surface(), 0, 0, 20, 20, -5, -5, 20, 20, 1.0f, mode_copy | blit_filter);
    // The scale is 1 and the source rectangle starts at -5, so source pixel 0 lands on 5 and
    // source pixel 9 on 14. Pixels 4 and 15 lie just outside on either side; edge colours must not
    // be stretched over them.
    EXPECT_EQ(at(dst, 4, 4), 0u);
    EXPECT_EQ(at(dst, 5, 5), at(src, 0, 0));
    EXPECT_EQ(at(dst, 14, 14), at(src, 9, 9));
    EXPECT_EQ(at(dst, 15, 15), 0u);
    // Rectangles wholly outside, empty or not finite draw nothing.
    Bitmap none(20, 20);
    scaled_blit(none.surface(), src.surface(), 0, 0, 20, 20, 50, 50, 10, 10, 1.0f, mode_copy);
    scaled_blit(none.surface(), src.surface(), 0, 0, 20, 20, 0, 0, 0, 10, 1.0f, mode_copy);
    scaled_blit(none.surface(), src.surface(), 0, 0, 20, 20, NAN, 0, 10, 10, 1.0f, mode_copy);
    // An infinite angle has no usable sine or cosine, so nothing may be drawn.
    rotated_blit(none.surface(), src.surface(), 0, 0, 20, 20, 0, 0, 10, 10, INFINITY, 1.0f, mode_copy, 0, 0);
    EXPECT_EQ(count_set(none), 0);
}

TEST(RasterTest, PositiveRotationTurnsClockwise) {
    Bitmap src(2, 2), dst(2, 2);
    // Four different values, so each source corner can be recognised after the turn and a mirrored
    // or anticlockwise result would fail.
    const Pixel a = 0xFF0000AA, b = 0xFF0000BB, c = 0xFF0000CC, d = 0xFF0000DD;
    fill_from(src, {a, b, c, d});
    // A quarter turn of a square about its centre maps pixels onto pixels, so exact values can be
    // expected without filtering.
    rotated_blit(dst.surface(), src.surface(), 0, 0, 2, 2, 0, 0, 2, 2, 1.5707964f, 1.0f, mode_copy, 0, 0);
    // [a b; c d] turned a quarter clockwise is [c a; d b].
    EXPECT_EQ(at(dst, 0, 0), c);
    EXPECT_EQ(at(dst, 1, 0), a);
    EXPECT_EQ(at(dst, 0, 1), d);
    EXPECT_EQ(at(dst, 1, 1), b);
}

TEST(RasterTest, BuiltInCharacters) {
    Bitmap b(8, 8);
    draw_char(b.surface(), 0, 0, ' ', white, 1.0f, mode_copy);
    // A space draws nothing at all; it does not fill its cell with a background.
    EXPECT_EQ(count_set(b), 0);
    draw_char(b.surface(), 0, 0, 'H', white, 1.0f, mode_copy);
    EXPECT_EQ(at(b, 1, 0), white);  // the left stem
    EXPECT_EQ(at(b, 0, 0), 0u);
    // Pins the whole glyph by its number of pixels, where the two checks above look at single
    // ones.
    EXPECT_EQ(count_set(b), 30);
    Bitmap box(8, 8);
    draw_char(box.surface(), 0, 0, 0xC3, white, 1.0f, mode_copy);  // any other byte is a box
    // The outline of the full 8 x 8 cell: 4 x 8 - 4 = 28 pixels.
    EXPECT_EQ(count_set(box), 28);
    Bitmap edge(8, 8);
    draw_char(edge.surface(), -4, -4, 0xC3, white, 1.0f, mode_copy);
    // Only the lower right quarter of the box is visible: 4 pixels of its bottom side and 4 of its
    // right side share one corner, giving 7.
    EXPECT_EQ(count_set(edge), 7);
}

}  // namespace
