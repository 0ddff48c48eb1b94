/*
 * Builds outlines as lists of points, which the rasterizer turns into covered area.
 * hq_arc_segments picks how finely a curve is cut, hq_append_arc samples it, and the builders
 * chain such runs into one contour whose straight sides are simply the edges between the end of
 * one run and the start of the next. A hole is a further contour walked the opposite way, so its
 * signed area takes away from the outer one. Nothing is shared between calls, so the builders can
 * be called in any order.
 */
#include "runtime/gfx/hq_shapes.h"

#include <algorithm>
#include <cmath>

namespace jsfx {

namespace {

constexpr double two_pi = 6.283185307179586;
constexpr double pi = 3.141592653589793;
constexpr double half_pi = 1.5707963267948966;
constexpr double three_half_pi = 4.71238898038469;
constexpr double full_turn_less_epsilon = 6.283185306179586;  // a span this large is a whole ring
// The builders never ask for more than a full turn (at most 6284 chords); an arc asked for directly
// with a larger or non-finite span is cut to this many chords.
constexpr int max_segments = 65536;

HqPolygons one(HqPolygon poly) {
    HqPolygons shape;
    shape.polygons.push_back(std::move(poly));
    return shape;
}

HqPolygon quad(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
    return HqPolygon{{ax, ay}, {bx, by}, {cx, cy}, {dx, dy}};
}

}  // namespace

// A chord spanning the angle step leaves the circle by at most r * (1 - cos(step / 2)); setting
// that to 0.02 and solving for step gives the formula. For r = 10 and a full turn, c is 0.998,
// step about 0.1265, and 6.283 / 0.1265 = 49.7 rounds up to 50 chords.
int hq_arc_segments(double r, double d) {
    if (r <= 0.02) return 1;
    double c = 1.0 - 0.02 / r;
    if (c < -1.0) c = -1.0;
    double step = 2.0 * std::acos(c);
    // For a huge or infinite radius c rounds to 1 and acos gives 0; the floor keeps the division
    // below finite for a finite span.
    if (step < 0.001) step = 0.001;
    const double k = std::ceil(std::fabs(d) / step);
    // Written as a negated comparison so that NaN enters this branch too and never reaches the
    // cast to int.
    if (!(k <= max_segments)) return std::isnan(k) ? 2 : max_segments;  // NaN radius or span, huge span
    const int n = static_cast<int>(k);
    return n >= 3 ? n : 2;
}

// Both end points are included, so runs can be joined without gaps. A negative d walks the arc
// anticlockwise, which hq_arc_shape uses for its inner edge.
void hq_append_arc(HqPolygon& out, double cx, double cy, double r, double s, double d) {
    const int n = hq_arc_segments(r, d);
    out.reserve(out.size() + static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double t = (i * d) / n + s;
        out.push_back({cx + r * std::sin(t), cy - r * std::cos(t)});
    }
}

HqPolygons hq_disc_shape(double cx, double cy, double r) {
    if (r <= 0.0) return {};
    HqPolygon poly;
    hq_append_arc(poly, cx, cy, r, 0.0, two_pi);
    poly.pop_back();  // the last sample repeats the first
    return one(std::move(poly));
}

HqPolygons hq_ring_shape(double cx, double cy, double r_inner, double r_outer) {
    HqPolygons shape = hq_disc_shape(cx, cy, r_outer);
    if (r_inner > 0.0) {
        const int n = hq_arc_segments(r_inner, two_pi);
        HqPolygon hole;
        hole.reserve(static_cast<std::size_t>(n));
        // Angles fall from a full turn, opposite to the disc, and i stops before n, so the start
        // point is not repeated.
        for (int i = 0; i < n; ++i) {
            const double t = two_pi - (i * two_pi) / n;
            hole.push_back({cx + r_inner * std::sin(t), cy - r_inner * std::cos(t)});
        }
        shape.polygons.push_back(std::move(hole));
    }
    return shape;
}

HqPolygons hq_arc_shape(double cx, double cy, double r_inner, double r_outer, double a1, double a2) {
    const double lo = std::min(a1, a2), hi = std::max(a1, a2);
    const double span = hi - lo;
    if (span >= full_turn_less_epsilon) return hq_ring_shape(cx, cy, r_inner, r_outer);
    HqPolygon poly;
    // Out along the outer radius from lo to hi, then back along the inner one from hi to lo; the
    // two radial sides are the edges joining the runs.
    hq_append_arc(poly, cx, cy, r_outer, lo, span);
    if (r_inner > 0.0)
        hq_append_arc(poly, cx, cy, r_inner, hi, lo - hi);
    else
        poly.push_back({cx, cy});
    return one(std::move(poly));
}

HqPolygons hq_line_shape(int cap, double x1, double y1, double x2, double y2, double width) {
    const double hw = width * 0.5;
    const double dx = x2 - x1, dy = y2 - y1;
    const double len = std::sqrt(dx * dx + dy * dy);
    // Too short to have a direction, and dividing by len could give NaN. A dot is drawn instead: a
    // disc for the round cap, an upright square of side width for the others.
    if (len < 1e-9) {
        if (cap == 1) return hq_disc_shape(x1, y1, hw);
        return one(quad(x1 - hw, y1 - hw, x1 + hw, y1 - hw, x1 + hw, y1 + hw, x1 - hw, y1 + hw));
    }
    const double ux = dx / len, uy = dy / len;
    // The normal, half the width long. A line from (0, 0) to (10, 0) of width 4 gives (0, 2),
    // hence the corners (0, 2), (10, 2), (10, -2), (0, -2).
    const double nx = -uy * hw, ny = ux * hw;
    if (cap == 1) {
        // The line's direction as an arc angle: sin t = ux and cos t = -uy. Each cap is the half
        // circle facing away from the line, the first around the end point and the second around
        // the start point, so the contour runs on in one sense.
        const double t = std::atan2(ux, -uy);
        HqPolygon poly;
        hq_append_arc(poly, x2, y2, hw, t - half_pi, (t + half_pi) - (t - half_pi));
        hq_append_arc(poly, x1, y1, hw, t + half_pi, (t + three_half_pi) - (t + half_pi));
        return one(std::move(poly));
    }
    if (cap == 2) {
        x1 -= hw * ux;
        y1 -= hw * uy;
        x2 += hw * ux;
        y2 += hw * uy;
    }
    return one(quad(x1 + nx, y1 + ny, x2 + nx, y2 + ny, x2 - nx, y2 - ny, x1 - nx, y1 - ny));
}

HqPolygon hq_round_rect_contour(double x, double y, double w, double h, double radius) {
    // Limiting the radius to half the shorter side keeps opposite corners from overlapping: a 10 x
    // 4 rectangle with radius 5 gets 2.
    double rr = std::min(std::min(w, h) * 0.5, radius);
    if (rr < 0.0) rr = 0.0;
    if (rr <= 1e-9) return quad(x, y, x + w, y, x + w, y + h, x, y + h);
    HqPolygon poly;
    hq_append_arc(poly, x + w - rr, y + rr, rr, 0.0, half_pi);
    hq_append_arc(poly, x + w - rr, y + h - rr, rr, half_pi, half_pi);
    hq_append_arc(poly, x + rr, y + h - rr, rr, pi, half_pi);
    hq_append_arc(poly, x + rr, y + rr, rr, three_half_pi, half_pi);
    return poly;
}

HqPolygons hq_round_rect_shape(double x, double y, double w, double h, double radius) {
    if (w <= 0.0 || h <= 0.0) return {};
    return one(hq_round_rect_contour(x, y, w, h, radius));
}

HqPolygons hq_round_rect_frame_shape(double x, double y, double w, double h, double radius, double width) {
    const double hw = width * 0.5;
    // Half the line width lies on each side of the edge: a 10 x 10 rectangle with width 2 has a 12
    // x 12 outer contour and an 8 x 8 hole.
    HqPolygons shape = hq_round_rect_shape(x - hw, y - hw, w + width, h + width, radius + hw);
    if (width < w && width < h) {
        HqPolygon inner = hq_round_rect_contour(x + hw, y + hw, w - width, h - width, std::max(radius - hw, 0.0));
        // The contour comes out clockwise like the outer one; unreversed, it would add to the area
        // instead of cutting a hole.
        std::reverse(inner.begin(), inner.end());
        shape.polygons.push_back(std::move(inner));
    }
    return shape;
}

// The caller must supply 2n readable doubles. With n of 0 or less the result holds one empty
// polygon, not an empty shape.
HqPolygons hq_polygon_shape(const double* values, int n) {
    HqPolygon poly;
    if (n > 0) poly.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) poly.push_back({values[2 * i], values[2 * i + 1]});
    return one(std::move(poly));
}

}  // namespace jsfx
