// Drawing anti-aliased shapes: the submission into the context's rasterizer batch, the filled area under
// a polyline, the five hq built-ins, and the anti-aliased paths of the plain primitives.
//
// Invariants:
// - `submit_hq_polygons` is the only way shapes enter the rasterizer. Consecutive shapes with the same
//   target, colour word, alpha (as a 32-bit float) and blend mode merge into one batch whose overlaps
//   are blended once; anything else that needs the pixels flushes the batch first.
// - Only the editor's thread calls these; nothing here throws (an allocation failure draws nothing).
#pragma once

#include <cstddef>

#include "runtime/gfx/hq_polygons.h"
#include "runtime/gfx/raster/bitmap.h"

namespace jsfx {

class GfxContext;
class Program;

// Queues one shape into `target` in the current colour word, gfx_a and blend mode, flushing the pending
// batch first when it was gathered for another target, colour, alpha or mode. A null target or a shape
// without polygons changes nothing, not even the pending batch.
void submit_hq_polygons(GfxContext& g, Program& p, raster::Bitmap* target, const HqPolygons& shape) noexcept;

// Fills the area between the polyline of `count` / 2 points (x, y pairs, each + 0.5) and the horizontal
// line y = baseline + 0.5, reaching `extension` pixels beyond the first and last point; fewer than two
// points draw nothing. Resolves the drawing target itself.
void hq_area(GfxContext& g, Program& p, const double* values, std::size_t count, double baseline,
             double extension) noexcept;

// The anti-aliased paths of the primitives, for a frame whose high-quality flag is on, with the
// primitive's unrounded arguments and its resolved target.
// gfx_line / gfx_lineto: a 1-pixel square-capped line between the pixel centres.
void hq_path_line(GfxContext& g, Program& p, raster::Bitmap* target, double x1, double y1, double x2,
                  double y2) noexcept;
// gfx_circle: a disc of radius r + 0.45 (filled) or a ring from r - 0.5 to r + 0.5 around the centre.
void hq_path_circle(GfxContext& g, Program& p, raster::Bitmap* target, double x, double y, double r,
                    bool filled) noexcept;
// gfx_arc: a band 1 pixel wide from ang1 to ang2.
void hq_path_arc(GfxContext& g, Program& p, raster::Bitmap* target, double x, double y, double r, double ang1,
                 double ang2) noexcept;
// gfx_triangle: one polygon of the `count` / 2 points of the arguments (each + 0.5).
void hq_path_polygon(GfxContext& g, Program& p, raster::Bitmap* target, int count, double* const* args) noexcept;
// gfx_roundrect: a rounded frame of line width 1, the radius truncated toward zero.
void hq_path_roundrect(GfxContext& g, Program& p, raster::Bitmap* target, double x, double y, double w, double h,
                       double radius) noexcept;

namespace builtins {

// gfx_hq_line(x1, y1, x2, y2, width [, cap]): a thick line between pixel centres; cap 1 (round, the
// default), 0 (butt) or 2 (square). Returns 0.
double gfx_hq_line(Program& p, int count, double* const* args);
// gfx_hq_arc(x, y, r, ang1, ang2, width [, round ends]): a band of the given width around radius r;
// round ends (above 0.5) add discs at both ends of an arc short of a full turn. Returns 0.
double gfx_hq_arc(Program& p, int count, double* const* args);
// gfx_hq_rrect(x, y, w, h, radius): a filled rounded rectangle whose edges lie on the coordinates.
double gfx_hq_rrect(Program& p, int count, double* const* args);
// gfx_hq_disc(x, y, r): a filled circle around the pixel centre.
double gfx_hq_disc(Program& p, int count, double* const* args);
// gfx_hq_area(xs, ys, n, baseline [, extension]): the area under the polyline of n points read from
// memory at xs + i and ys + i, down (or up) to the baseline.
double gfx_hq_area(Program& p, int count, double* const* args);

}  // namespace builtins

}  // namespace jsfx
