// The outlines of the anti-aliased shapes: thick lines with caps, discs, rings, arc bands, rounded
// rectangles (filled and framed) and free polygons, as jsfx::HqPolygons for the coverage rasterizer.
//
// Invariants:
// - Every builder is a pure function of its numbers; coordinates are target pixels, x right, y down.
// - Angles are radians from straight up, growing clockwise on screen: the point at angle t on the
//   circle of radius r around (cx, cy) is (cx + r sin t, cy - r cos t).
// - Curves are sampled so that chords stay within about 0.02 pixel of the true curve.
// - Non-finite inputs pass through into the points (the rasterizer skips such edges); they never reach
//   an integer conversion here.
// - Builders allocate and may throw std::bad_alloc; the built-ins catch it and refuse.
#pragma once

#include "runtime/gfx/hq_polygons.h"

namespace jsfx {

// The number of chords for an arc of radius r spanning the angle d (either sign): 1 for r <= 0.02,
// else ceil(|d| / step) with step = 2 acos(1 - 0.02 / r) (at least 0.001), and at least 2.
int hq_arc_segments(double r, double d);

// Appends the n + 1 points of the arc of radius r around (cx, cy) from angle s over d to `out`.
void hq_append_arc(HqPolygon& out, double cx, double cy, double r, double s, double d);

// Filled circle: one polygon (a single point when r <= 0.02); none when r <= 0.
HqPolygons hq_disc_shape(double cx, double cy, double r);

// The disc of r_outer, plus, when r_inner > 0, a reversed circle of r_inner (the hole).
HqPolygons hq_ring_shape(double cx, double cy, double r_inner, double r_outer);

// The band between two radii from angle a1 to a2 (either order): one polygon, a pie slice when
// r_inner <= 0, a ring when the span is a full turn.
HqPolygons hq_arc_shape(double cx, double cy, double r_inner, double r_outer, double a1, double a2);

// Thick segment of the given width with cap 0 (butt), 1 (round) or 2 (square); other caps are butt.
HqPolygons hq_line_shape(int cap, double x1, double y1, double x2, double y2, double width);

// The outline of a rounded rectangle: four corners when the radius (at most half the shorter side) is
// not above 1e-9, else four quarter circles clockwise from the top right.
HqPolygon hq_round_rect_contour(double x, double y, double w, double h, double radius);

// Filled rounded rectangle: one polygon; none when w <= 0 or h <= 0.
HqPolygons hq_round_rect_shape(double x, double y, double w, double h, double radius);

// Rounded-rectangle outline of the given line width, centred on the rectangle's edges; drawn filled
// when the width is not below the rectangle's width or height.
HqPolygons hq_round_rect_frame_shape(double x, double y, double w, double h, double radius, double width);

// One polygon of the n points (values[2i], values[2i + 1]).
HqPolygons hq_polygon_shape(const double* values, int n);

}  // namespace jsfx
