// The shape builders: segment counts of the arc sampler, the exact outlines of lines with each cap,
// discs, rings, arc bands and rounded rectangles, and what they give for degenerate input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/gfx/hq_shapes.h"

namespace {

using jsfx::HqPoint;
using jsfx::HqPolygon;
using jsfx::HqPolygons;

constexpr double two_pi = 6.283185307179586;
constexpr double pi = 3.141592653589793;

void expect_point(const HqPoint& p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-12);
    EXPECT_NEAR(p.y, y, 1e-12);
}

void expect_quad(const HqPolygon& poly, std::initializer_list<HqPoint> corners) {
    ASSERT_EQ(poly.size(), corners.size());
    std::size_t i = 0;
    for (const HqPoint& c : corners) expect_point(poly[i++], c.x, c.y);
}

TEST(HqArcSampling, SegmentCountRule) {
    struct Case {
        double r, d;
        int n;
    } cases[] = {
        {1, two_pi, 16},  {10, two_pi, 50},   {100, two_pi, 158}, {10, pi / 2, 13},
        {0.02, two_pi, 1}, {0.0, two_pi, 1},  {-5, two_pi, 1},    {10, 0.0, 2},  // k = 0: at least 2
        {10, 0.2, 2},      {10, -two_pi, 50},  // the span's sign does not matter
        {1e12, two_pi, 6284},                  // the step never falls below 0.001
    };
    for (const Case& c : cases) EXPECT_EQ(jsfx::hq_arc_segments(c.r, c.d), c.n) << "r " << c.r << " d " << c.d;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(jsfx::hq_arc_segments(nan, two_pi), 2);
    EXPECT_EQ(jsfx::hq_arc_segments(10, nan), 2);
    EXPECT_EQ(jsfx::hq_arc_segments(10, 1e300), 65536);
}

TEST(HqDisc, FiftyGonFromStraightAboveTheCentre) {
    const HqPolygons disc = jsfx::hq_disc_shape(20.5, 20.5, 10);
    ASSERT_EQ(disc.polygons.size(), 1u);
    ASSERT_EQ(disc.polygons[0].size(), 50u);
    expect_point(disc.polygons[0][0], 20.5, 10.5);
    // Clockwise on screen: the next vertex lies to the right of the first.
    EXPECT_GT(disc.polygons[0][1].x, 20.5);
    for (const HqPoint& p : disc.polygons[0]) EXPECT_NEAR(std::hypot(p.x - 20.5, p.y - 20.5), 10.0, 1e-9);
    EXPECT_TRUE(jsfx::hq_disc_shape(0, 0, 0).empty());
    EXPECT_TRUE(jsfx::hq_disc_shape(0, 0, -1).empty());
    EXPECT_EQ(jsfx::hq_disc_shape(3, 4, 0.01).polygons[0].size(), 1u);  // one point: draws nothing
}

TEST(HqRing, InnerCircleIsTheDiscReversed) {
    const HqPolygons ring = jsfx::hq_ring_shape(5, 5, 3, 6);
    ASSERT_EQ(ring.polygons.size(), 2u);
    const HqPolygon inner_disc = jsfx::hq_disc_shape(5, 5, 3).polygons[0];
    const HqPolygon& hole = ring.polygons[1];
    ASSERT_EQ(hole.size(), inner_disc.size());
    expect_point(hole[0], 5, 2);
    for (std::size_t i = 1; i < hole.size(); ++i) {
        EXPECT_NEAR(hole[i].x, inner_disc[hole.size() - i].x, 1e-9);
        EXPECT_NEAR(hole[i].y, inner_disc[hole.size() - i].y, 1e-9);
    }
    EXPECT_EQ(jsfx::hq_ring_shape(5, 5, 0, 6).polygons.size(), 1u);
}

TEST(HqArc, BandPieAndFullTurn) {
    const HqPolygons band = jsfx::hq_arc_shape(0, 0, 9, 11, pi, 0);  // angles in either order
    ASSERT_EQ(band.polygons.size(), 1u);
    const HqPolygon& b = band.polygons[0];
    const int n_out = jsfx::hq_arc_segments(11, pi), n_in = jsfx::hq_arc_segments(9, -pi);
    ASSERT_EQ(b.size(), static_cast<std::size_t>(n_out + 1 + n_in + 1));
    expect_point(b[0], 0, -11);                  // outer from lo = 0 (straight up)
    expect_point(b[static_cast<std::size_t>(n_out)], 0, 11);
    expect_point(b[static_cast<std::size_t>(n_out) + 1], 0, 9);  // inner back from hi = pi
    expect_point(b.back(), 0, -9);

    const HqPolygons pie = jsfx::hq_arc_shape(1, 2, 0, 5, 0, pi / 2);
    expect_point(pie.polygons[0].back(), 1, 2);

    EXPECT_EQ(jsfx::hq_arc_shape(0, 0, 4, 5, 0, two_pi).polygons.size(), 2u);  // full ring, no seam
    EXPECT_EQ(jsfx::hq_arc_shape(0, 0, 4, 5, 0, two_pi - 2e-9).polygons.size(), 1u);
}

TEST(HqLine, CapsOfAHorizontalSegment) {
    expect_quad(jsfx::hq_line_shape(0, 0.5, 0.5, 10.5, 0.5, 2).polygons[0],
                {{0.5, 1.5}, {10.5, 1.5}, {10.5, -0.5}, {0.5, -0.5}});
    expect_quad(jsfx::hq_line_shape(2, 0.5, 0.5, 10.5, 0.5, 2).polygons[0],
                {{-0.5, 1.5}, {11.5, 1.5}, {11.5, -0.5}, {-0.5, -0.5}});
    expect_quad(jsfx::hq_line_shape(7, 0.5, 0.5, 10.5, 0.5, 2).polygons[0],  // unknown caps are butt
                {{0.5, 1.5}, {10.5, 1.5}, {10.5, -0.5}, {0.5, -0.5}});

    const HqPolygon round = jsfx::hq_line_shape(1, 0.5, 0.5, 10.5, 0.5, 2).polygons[0];
    const std::size_t half = static_cast<std::size_t>(jsfx::hq_arc_segments(1, pi)) + 1;
    ASSERT_EQ(round.size(), 2 * half);
    expect_point(round[0], 10.5, -0.5);        // right half circle from the top
    expect_point(round[half / 2], 11.5, 0.5);  // its far point
    expect_point(round[half - 1], 10.5, 1.5);
    expect_point(round[half], 0.5, 1.5);       // left half circle from the bottom
    expect_point(round.back(), 0.5, -0.5);
}

TEST(HqLine, EqualEndPointsAndThinRoundCaps) {
    const HqPolygons dot = jsfx::hq_line_shape(1, 3, 4, 3, 4, 6);
    ASSERT_EQ(dot.polygons[0].size(), jsfx::hq_disc_shape(3, 4, 3).polygons[0].size());
    expect_point(dot.polygons[0][0], 3, 1);
    expect_quad(jsfx::hq_line_shape(0, 3, 4, 3, 4, 6).polygons[0], {{0, 1}, {6, 1}, {6, 7}, {0, 7}});
    expect_quad(jsfx::hq_line_shape(2, 3, 4, 3, 4, 6).polygons[0], {{0, 1}, {6, 1}, {6, 7}, {0, 7}});
    // Half-width 0.02 or less: the round cap degenerates to the corners of a butt segment.
    expect_quad(jsfx::hq_line_shape(1, 0, 0, 0, 10, 0.04).polygons[0],
                {{0.02, 10}, {-0.02, 10}, {-0.02, 0}, {0.02, 0}});
}

TEST(HqRoundRect, RadiusRulesAndContourOrder) {
    expect_quad(jsfx::hq_round_rect_shape(1, 2, 10, 4, 0).polygons[0], {{1, 2}, {11, 2}, {11, 6}, {1, 6}});
    expect_quad(jsfx::hq_round_rect_shape(1, 2, 10, 4, -3).polygons[0], {{1, 2}, {11, 2}, {11, 6}, {1, 6}});
    EXPECT_TRUE(jsfx::hq_round_rect_shape(0, 0, 0, 5, 1).empty());
    EXPECT_TRUE(jsfx::hq_round_rect_shape(0, 0, 5, -1, 1).empty());

    // A radius above half the shorter side makes a pill: the corners meet in the middle of the ends.
    const HqPolygon pill = jsfx::hq_round_rect_contour(0, 0, 20, 4, 50);
    const std::size_t q = static_cast<std::size_t>(jsfx::hq_arc_segments(2, pi / 2)) + 1;
    ASSERT_EQ(pill.size(), 4 * q);
    expect_point(pill[0], 18, 0);          // top right corner from straight up
    expect_point(pill[q - 1], 20, 2);
    expect_point(pill[q], 20, 2);          // bottom right
    expect_point(pill[2 * q - 1], 18, 4);
    expect_point(pill[2 * q], 2, 4);       // bottom left
    expect_point(pill[3 * q], 0, 2);       // top left
    expect_point(pill.back(), 2, 0);
}

TEST(HqRoundRect, FrameOuterAndReversedInnerContour) {
    const HqPolygons frame = jsfx::hq_round_rect_frame_shape(0, 0, 10, 10, 0, 1);
    ASSERT_EQ(frame.polygons.size(), 2u);
    const HqPolygon outer = jsfx::hq_round_rect_contour(-0.5, -0.5, 11, 11, 0.5);
    ASSERT_EQ(frame.polygons[0].size(), outer.size());
    expect_point(frame.polygons[0][0], outer[0].x, outer[0].y);
    expect_quad(frame.polygons[1], {{0.5, 9.5}, {9.5, 9.5}, {9.5, 0.5}, {0.5, 0.5}});

    const HqPolygons filled = jsfx::hq_round_rect_frame_shape(0, 0, 1, 1, 0, 1);
    ASSERT_EQ(filled.polygons.size(), 1u);  // a frame as wide as the rectangle is drawn filled
    for (const HqPoint& p : filled.polygons[0]) {
        EXPECT_GE(p.x, -0.5);
        EXPECT_LE(p.x, 1.5);
        EXPECT_GE(p.y, -0.5);
        EXPECT_LE(p.y, 1.5);
    }
}

TEST(HqPolygon, PointsInPairs) {
    const double v[] = {1, 2, 3, 4, 5, 6};
    expect_quad(jsfx::hq_polygon_shape(v, 3).polygons[0], {{1, 2}, {3, 4}, {5, 6}});
    EXPECT_EQ(jsfx::hq_polygon_shape(v, 0).polygons[0].size(), 0u);
}

}  // namespace
