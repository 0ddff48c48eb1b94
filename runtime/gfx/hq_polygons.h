// jsfx::HqPolygons: one shape for the anti-aliased rasterizer.
//
// Invariants:
// - Points are in pixels of the target: x to the right, y downward; pixel (c, r) covers
//   x in [c, c + 1) and y in [r, r + 1).
// - Every polygon is closed implicitly (its last point joins its first); holes run opposite to their
//   outer contour. Values are passed through unchanged, non-finite ones included (the rasterizer skips
//   the edges they touch).
#pragma once

#include <vector>

namespace jsfx {

struct HqPoint {
    double x;
    double y;
};

using HqPolygon = std::vector<HqPoint>;

struct HqPolygons {
    std::vector<HqPolygon> polygons;

    bool empty() const { return polygons.empty(); }
};

}  // namespace jsfx
