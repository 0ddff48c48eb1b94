/*
 * Builds anti-aliased shapes from script arguments and queues them in the context's rasterizer. A
 * built-in traces its call, offers it to the draw-call cache and, if the cache declines, resolves
 * the target, builds the shape and submits it. The path functions skip the first three steps and
 * take a target their caller has resolved. Everything ends in one submission function, which
 * either joins the pending batch or flushes it first, so pixels change later than the call that
 * asked for them.
 */
#include "runtime/gfx/hq_draw.h"

#include <cmath>
#include <exception>
#include <vector>

#include "runtime/gfx/convert.h"
#include "runtime/gfx/draw_cache_ops.h"
#include "runtime/gfx/gfx_context.h"
#include "runtime/gfx/gfx_state.h"
#include "runtime/gfx/hq_shapes.h"
#include "runtime/program.h"
#include "runtime/slots.h"

namespace jsfx {

namespace {

// Builds a shape and submits it; a shape that cannot be built (no memory) draws nothing.
template <typename Build>
void submit_built(GfxContext& g, Program& p, raster::Bitmap* target, Build&& build) noexcept {
    // Checked before `build` runs, so no shape is made for a missing target.
    if (!target) return;
    try {
        // The build runs inside the try block because an exception leaving this noexcept function
        // would end the process.
        submit_hq_polygons(g, p, target, build());
    } catch (const std::exception&) {
    }
}

// The common start of the hq built-ins: the trace, then the cache's offer. True when the call must stop.
bool hq_prologue(Program& p, const char* name, int32_t kind, int count, double* const* args) {
    // Traced before the cache is asked, so calls that a recording swallows appear in the trace
    // too. The callers test `p.gfx` first, since it is dereferenced below.
    trace_gfx_call(name, count, args, p);
    return cache_takes(*p.gfx, p, kind, count, args);
}

}  // namespace

void submit_hq_polygons(GfxContext& g, Program& p, raster::Bitmap* target, const HqPolygons& shape) noexcept {
    if (!target || shape.empty()) return;
    const uint32_t color = gfx_color(p);
    const float alpha = static_cast<float>(p.gfx_a);
    const int32_t mode = gfx_blend_mode(p);
    // The flush has to come before the pending fields are overwritten, because they describe the
    // batch being blended. It also has to come before the shape is added, since a target of
    // another size makes the rasterizer drop its cells. Writing the alpha test as a negated
    // equality makes a NaN alpha count as a change.
    if (g.rasterizer.pending() && (target != g.pending_hq_target || color != g.pending_hq_color ||
                                   !(alpha == g.pending_hq_alpha) || mode != g.pending_hq_mode))
        g.flush_hq_batch();
    // Done before the shape is queued, so that the frame's first fill with gfx_clear lies under
    // it.
    g.mark_drawn(target, p);
    g.pending_hq_target = target;
    g.pending_hq_color = color;
    g.pending_hq_alpha = alpha;
    g.pending_hq_mode = mode;
    g.rasterizer.add_polygons(shape, target->width(), target->height());
}

void hq_area(GfxContext& g, Program& p, const double* v, std::size_t count, double baseline, double e) noexcept {
    const std::size_t m = count / 2;
    if (count < 4) return;
    raster::Bitmap* target = g.resolve_dest(true, p.gfx_dest);
    submit_built(g, p, target, [&] {
        const double b = baseline + 0.5;
        const double first_x = v[0] + 0.5 - e, last_x = v[2 * (m - 1)] + 0.5 + e;
        HqPolygons shape;
        // The contour runs along the polyline, with a level step of `e` at both ends, and returns
        // along the baseline. Points (10, 5) and (20, 8) with baseline 30 and extension 2 give
        // (8.5, 5.5), (10.5, 5.5), (20.5, 8.5), (22.5, 8.5), (22.5, 30.5), (8.5, 30.5): the two
        // points plus four corners.
        HqPolygon& poly = shape.polygons.emplace_back();
        poly.reserve(m + 4);
        poly.push_back({first_x, v[1] + 0.5});
        for (std::size_t i = 0; i < m; ++i) poly.push_back({v[2 * i] + 0.5, v[2 * i + 1] + 0.5});
        poly.push_back({last_x, v[2 * (m - 1) + 1] + 0.5});
        poly.push_back({last_x, b});
        poly.push_back({first_x, b});
        return shape;
    });
}

void hq_path_line(GfxContext& g, Program& p, raster::Bitmap* target, double x1, double y1, double x2,
                  double y2) noexcept {
    submit_built(g, p, target, [&] { return hq_line_shape(2, x1 + 0.5, y1 + 0.5, x2 + 0.5, y2 + 0.5, 1.0); });
}

void hq_path_circle(GfxContext& g, Program& p, raster::Bitmap* target, double x, double y, double r,
                    bool filled) noexcept {
    submit_built(g, p, target, [&] {
        return filled ? hq_disc_shape(x + 0.5, y + 0.5, r + 0.45) : hq_ring_shape(x + 0.5, y + 0.5, r - 0.5, r + 0.5);
    });
}

void hq_path_arc(GfxContext& g, Program& p, raster::Bitmap* target, double x, double y, double r, double ang1,
                 double ang2) noexcept {
    submit_built(g, p, target, [&] { return hq_arc_shape(x + 0.5, y + 0.5, r - 0.5, r + 0.5, ang1, ang2); });
}

void hq_path_polygon(GfxContext& g, Program& p, raster::Bitmap* target, int count, double* const* args) noexcept {
    submit_built(g, p, target, [&] {
        // An odd trailing argument is dropped and a negative count gives no points. The argument
        // pointers that remain are read without a null test, so the caller must supply them.
        std::vector<double> shifted(static_cast<std::size_t>(count > 0 ? count / 2 * 2 : 0));
        for (std::size_t i = 0; i < shifted.size(); ++i) shifted[i] = *args[i] + 0.5;
        return hq_polygon_shape(shifted.data(), static_cast<int>(shifted.size() / 2));
    });
}

void hq_path_roundrect(GfxContext& g, Program& p, raster::Bitmap* target, double x, double y, double w, double h,
                       double radius) noexcept {
    const double r = gfxconv::trunc_i32_sat(radius);
    submit_built(g, p, target, [&] { return hq_round_rect_frame_shape(x + 0.5, y + 0.5, w, h, r, 1.0); });
}

namespace builtins {

double gfx_hq_line(Program& p, int count, double* const* args) {
    if (!p.gfx || hq_prologue(p, "gfx_hq_line", cache_kind::hq_line, count, args)) return 0.0;
    GfxContext& g = *p.gfx;
    raster::Bitmap* target = g.resolve_dest(true, p.gfx_dest);
    const int cap = count < 6 ? 1 : gfxconv::trunc_i32_sat(*args[5]);
    const double w = arg(count, args, 4);
    const double width = w > 0.0 ? w : 0.0;  // NaN gives 0
    const double x1 = arg(count, args, 0) + 0.5, y1 = arg(count, args, 1) + 0.5;
    const double x2 = arg(count, args, 2) + 0.5, y2 = arg(count, args, 3) + 0.5;
    submit_built(g, p, target, [&] { return hq_line_shape(cap, x1, y1, x2, y2, width); });
    return 0.0;
}

double gfx_hq_arc(Program& p, int count, double* const* args) {
    if (!p.gfx || hq_prologue(p, "gfx_hq_arc", cache_kind::hq_arc, count, args)) return 0.0;
    GfxContext& g = *p.gfx;
    raster::Bitmap* target = g.resolve_dest(true, p.gfx_dest);
    const double w = arg(count, args, 5);
    const double hw = (w > 0.0 ? w : 0.0) * 0.5;
    const double cx = arg(count, args, 0) + 0.5, cy = arg(count, args, 1) + 0.5, r = arg(count, args, 2);
    const double a1 = arg(count, args, 3), a2 = arg(count, args, 4);
    // A band wider than the radius allows is closed at the centre: radius 3 and width 10 give an
    // inner radius of 0 and an outer radius of 8.
    const double inner = r - hw > 0.0 ? r - hw : 0.0;
    submit_built(g, p, target, [&] { return hq_arc_shape(cx, cy, inner, r + hw, a1, a2); });
    // Angle 0 points up and, with y running downward, growing angles turn clockwise, which is why
    // x takes the sine and y subtracts the cosine. The discs use the same colour, alpha and mode
    // as the band, so they join its batch and a translucent arc shows no darker spots where they
    // overlap. From a full turn on there are no open ends to round.
    if (count >= 7 && *args[6] > 0.5 && std::fabs(a2 - a1) < 6.283185307179586) {
        submit_built(g, p, target, [&] { return hq_disc_shape(cx + r * std::sin(a1), cy - r * std::cos(a1), hw); });
        submit_built(g, p, target, [&] { return hq_disc_shape(cx + r * std::sin(a2), cy - r * std::cos(a2), hw); });
    }
    return 0.0;
}

double gfx_hq_rrect(Program& p, int count, double* const* args) {
    if (!p.gfx || hq_prologue(p, "gfx_hq_rrect", cache_kind::hq_rrect, count, args)) return 0.0;
    GfxContext& g = *p.gfx;
    raster::Bitmap* target = g.resolve_dest(true, p.gfx_dest);
    submit_built(g, p, target, [&] {
        // The coordinates get no half-pixel shift here, unlike those of the other shapes, because
        // they name edges and not pixel centres.
        return hq_round_rect_shape(arg(count, args, 0), arg(count, args, 1), arg(count, args, 2), arg(count, args, 3),
                                   arg(count, args, 4));
    });
    return 0.0;
}

double gfx_hq_disc(Program& p, int count, double* const* args) {
    if (!p.gfx || hq_prologue(p, "gfx_hq_disc", cache_kind::hq_disc, count, args)) return 0.0;
    GfxContext& g = *p.gfx;
    raster::Bitmap* target = g.resolve_dest(true, p.gfx_dest);
    submit_built(g, p, target, [&] {
        return hq_disc_shape(arg(count, args, 0) + 0.5, arg(count, args, 1) + 0.5, arg(count, args, 2));
    });
    return 0.0;
}

double gfx_hq_area(Program& p, int count, double* const* args) {
    if (!p.gfx) return 0.0;
    // The shared prologue is not used because the cache must be offered the point values, which
    // have to be read from script memory first.
    trace_gfx_call("gfx_hq_area", count, args, p);
    GfxContext& g = *p.gfx;
    const double e = count >= 5 ? *args[4] : 0.0;
    const double n_arg = arg(count, args, 2);
    if (!(n_arg >= 2.0)) return 0.0;  // fewer than two points (NaN too)
    // Points past the end of memory all read the spare slot; more of them than slots add nothing new.
    const double n_limited = n_arg < static_cast<double>(p.memory_slots) ? n_arg : p.memory_slots;
    const std::size_t n = static_cast<std::size_t>(n_limited);
    const double xs = arg(count, args, 0), ys = arg(count, args, 1);
    try {
        // The points are copied out as x, y pairs, the layout that both the cache and `hq_area`
        // take. The cache thus gets the values as they were at the time of the call.
        std::vector<double> values(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
            values[2 * i] = script::mem(p, xs + static_cast<double>(i));
            values[2 * i + 1] = script::mem(p, ys + static_cast<double>(i));
        }
        if (cache_takes(g, p, cache_kind::hq_area, count, args, nullptr, values.data(), values.size())) return 0.0;
        // The target is resolved inside this call, after the cache has declined.
        hq_area(g, p, values.data(), values.size(), arg(count, args, 3), e);
    } catch (const std::exception&) {
        // No room for the points: nothing is drawn.
    }
    return 0.0;
}

}  // namespace builtins

}  // namespace jsfx
