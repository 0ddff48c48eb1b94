// The drawing primitives: every built-in takes the common steps (context, trace, cache offer, target),
// its own checks, then either its anti-aliased shape (high-quality frames, where its rule allows: the
// shape goes to the coverage rasterizer's batch) or the raster call after flushing the pending batch
// and marking the target drawn.
#include <algorithm>
#include <cmath>

#include "runtime/gfx/convert.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/gfx/gfx_context.h"
#include "runtime/gfx/gfx_state.h"
#include "runtime/gfx/hq_draw.h"
#include "runtime/gfx/raster/blend.h"
#include "runtime/gfx/raster/raster.h"

namespace jsfx::builtins {

namespace {

using gfxconv::floor_coord;
using gfxconv::trunc_coord;

// Call kinds of the draw-call cache.
enum Kind : int { kind_rect = 0, kind_line = 1, kind_lineto = 2, kind_circle = 3, kind_arc = 4, kind_triangle = 5,
                  kind_roundrect = 6, kind_gradrect = 7 };

// The common steps 1-4: the drawing target, or null when the call ends there.
raster::Bitmap* begin_call(Program& p, const char* name, int kind, int n, double* const* a) {
    GfxContext* g = p.gfx;
    if (!g) return nullptr;
    // Tracing comes first, so a call that record_call takes over is traced too. Such a call ends
    // here, before its destination is resolved. Most callers check the argument count only after
    // this function, so a call with too few arguments has still been traced and offered to the
    // cache.
    trace_gfx_call(name, n, a, p);
    if (g->cache.recording && g->record_call(p, kind, n, a, nullptr)) return nullptr;
    return g->resolve_dest(true, p.gfx_dest);
}

// The raster path's preparation: earlier anti-aliased shapes land first, then the target counts as drawn.
raster::Surface prepare(Program& p, raster::Bitmap* target) {
    p.gfx->flush_hq_batch();
    p.gfx->mark_drawn(target, p);
    // surface() gives the target a new generation, so anything keyed on the old one stops
    // matching. Reading code takes read_surface() instead.
    return target->surface();
}

// The current colour, alpha and blend mode, read together for one raster call. Alpha stays a float
// here; the pixel code works with a weight of 0..256.
struct Paint {
    uint32_t color;
    float alpha;
    int mode;
};
Paint paint_of(const Program& p) { return Paint{gfx_color(p), to_float(p.gfx_a), gfx_blend_mode(p)}; }

}  // namespace

double gfx_set(Program& p, int n, double* const* a) {
    // Without arguments the whole drawing state stays as it is.
    if (n < 1) return 0.0;
    const double r = arg(n, a, 0);
    p.gfx_r = r;
    // A single value gives grey: with only 0.5 passed, red, green and blue all become 0.5.
    p.gfx_g = n >= 2 ? arg(n, a, 1) : r;
    p.gfx_b = n >= 3 ? arg(n, a, 2) : r;
    // Omitted alpha, mode and gfx_a2 are reset to 1, 0 and 1, not kept from the previous call.
    p.gfx_a = arg(n, a, 3, 1.0);
    p.gfx_mode = arg(n, a, 4, 0.0);
    // The destination has no default: with fewer than six arguments the earlier gfx_dest stays
    // selected.
    if (n >= 6) p.gfx_dest = arg(n, a, 5);
    p.gfx_a2 = arg(n, a, 6, 1.0);
    return 0.0;
}

double gfx_rect(Program& p, int n, double* const* a) {
    raster::Bitmap* target = begin_call(p, "gfx_rect", kind_rect, n, a);
    if (!target || n < 4) return 0.0;
    const int32_t w = floor_coord(arg(n, a, 2)), h = floor_coord(arg(n, a, 3));
    // The size is floored before this test, so a width of 0.9 counts as 0. An empty rectangle
    // returns before prepare, leaving the batch pending and the target unmarked.
    if (w <= 0 || h <= 0) return 0.0;
    const int32_t x = floor_coord(arg(n, a, 0)), y = floor_coord(arg(n, a, 1));
    const Paint paint = paint_of(p);
    const bool filled = flag_arg(n, a, 4, true);
    // A frame that starts by painting the whole framebuffer over opaquely keeps nothing of the clear
    // colour: the clear is left out.
    if (filled && target == &p.gfx->framebuffer && paint.mode == raster::mode_copy &&
        raster::weight_of(paint.alpha) == 256u && x <= 0 && y <= 0 && int64_t{x} + w >= target->width() &&
        int64_t{y} + h >= target->height()) {
        // The rectangle must cover every edge, its far edges summed in 64 bits because x + w can
        // exceed the int range. Weight 256 is reached slightly below alpha 1: 0.999 * 256 + 0.5 is
        // 256.24 and gives 256, while 0.99 gives 253 and keeps the clear. The flag has to be set
        // before prepare calls mark_drawn.
        p.gfx->flush_hq_batch();  // a pending batch lands before the framebuffer counts as cleared
        p.gfx->framebuffer_touched = true;
    }
    const raster::Surface s = prepare(p, target);
    // The outline is passed w - 1 and h - 1, so a 10 x 5 rectangle hands over 9 and 4, and a 1 x 1
    // rectangle hands over 0 and 0.
    if (filled)
        raster::fill_rect(s, x, y, w, h, paint.color, paint.alpha, paint.mode);
    else
        raster::draw_rect(s, x, y, w - 1, h - 1, paint.color, paint.alpha, paint.mode);
    return 0.0;
}

double gfx_line(Program& p, int n, double* const* a) {
    raster::Bitmap* target = begin_call(p, "gfx_line", kind_line, n, a);
    if (!target || n < 4) return 0.0;
    int x1 = floor_coord(arg(n, a, 0)), y1 = floor_coord(arg(n, a, 1));
    int x2 = floor_coord(arg(n, a, 2)), y2 = floor_coord(arg(n, a, 3));
    const bool aa = flag_arg(n, a, 4, true);
    // Horizontal and vertical lines (after flooring) stay on the raster path and stay crisp.
    if (p.gfx->hq_frame && aa && x1 != x2 && y1 != y2) {
        // The floored values only choose the branch; the shape gets the exact coordinates. A line
        // from (0, 0.2) to (9, 0.8) has y floored to 0 at both ends and so does not come here.
        hq_path_line(*p.gfx, p, target, arg(n, a, 0), arg(n, a, 1), arg(n, a, 2), arg(n, a, 3));
        return 0.0;
    }
    // Flushed ahead of the clip test, so that earlier shapes land even when this line is rejected.
    // The target is marked drawn only for a line that passes.
    p.gfx->flush_hq_batch();
    if (!raster::clip_line(x1, y1, x2, y2, target->width(), target->height())) return 0.0;
    const raster::Surface s = prepare(p, target);
    const Paint paint = paint_of(p);
    raster::line(s, x1, y1, x2, y2, paint.color, paint.alpha, paint.mode, aa);
    return 0.0;
}

// Draws from the pen position (gfx_x, gfx_y) to the given point and then moves the pen there.
// Every path returns x, and the early returns leave the pen where it was. begin_call is not used
// because its null result would end the call before x is known.
double gfx_lineto(Program& p, int n, double* const* a) {
    trace_gfx_call("gfx_lineto", n, a, p);
    const double x = arg(n, a, 0), y = arg(n, a, 1);
    GfxContext* g = p.gfx;
    if (!g) return x;
    if (g->cache.recording && g->record_call(p, kind_lineto, n, a, nullptr)) return x;
    raster::Bitmap* target = g->resolve_dest(true, p.gfx_dest);
    if (!target) return x;
    const bool aa = flag_arg(n, a, 2, true);
    // The first end is the new point and the second the old pen position; the anti-aliased call
    // below takes them the other way round.
    int x1 = floor_coord(x), y1 = floor_coord(y), x2 = floor_coord(p.gfx_x), y2 = floor_coord(p.gfx_y);
    if (g->hq_frame && aa && x1 != x2 && y1 != y2) {
        hq_path_line(*g, p, target, p.gfx_x, p.gfx_y, x, y);
    } else {
        g->flush_hq_batch();
        if (raster::clip_line(x1, y1, x2, y2, target->width(), target->height())) {
            const raster::Surface s = prepare(p, target);
            const Paint paint = paint_of(p);
            raster::line(s, x1, y1, x2, y2, paint.color, paint.alpha, paint.mode, aa);
        }
    }
    // The pen moves even when the line was clipped away. It keeps the unfloored values, so a point
    // at 10.7 starts the next segment at 10.7, not 10.
    p.gfx_x = x;
    p.gfx_y = y;
    return x;
}

double gfx_circle(Program& p, int n, double* const* a) {
    raster::Bitmap* target = begin_call(p, "gfx_circle", kind_circle, n, a);
    if (!target || n < 3) return 0.0;
    // Outline is the default here, whereas gfx_rect fills by default.
    const bool fill = flag_arg(n, a, 3, false), aa = flag_arg(n, a, 4, true);
    if (p.gfx->hq_frame && aa) {
        hq_path_circle(*p.gfx, p, target, arg(n, a, 0), arg(n, a, 1), arg(n, a, 2), fill);
        return 0.0;
    }
    // There is no clip test as for lines: the batch is flushed and the target marked drawn
    // wherever the circle lies.
    const raster::Surface s = prepare(p, target);
    const Paint paint = paint_of(p);
    const float x = to_float(arg(n, a, 0)), y = to_float(arg(n, a, 1)), r = to_float(arg(n, a, 2));
    if (fill)
        raster::fill_circle(s, x, y, r, paint.color, paint.alpha, paint.mode, aa);
    else
        raster::circle(s, x, y, r, paint.color, paint.alpha, paint.mode, aa);
    return 0.0;
}

double gfx_arc(Program& p, int n, double* const* a) {
    raster::Bitmap* target = begin_call(p, "gfx_arc", kind_arc, n, a);
    if (!target || n < 5) return 0.0;
    // The five shape values are required; the optional sixth argument turns anti-aliasing off.
    const bool aa = flag_arg(n, a, 5, true);
    if (p.gfx->hq_frame && aa) {
        hq_path_arc(*p.gfx, p, target, arg(n, a, 0), arg(n, a, 1), arg(n, a, 2), arg(n, a, 3), arg(n, a, 4));
        return 0.0;
    }
    const raster::Surface s = prepare(p, target);
    const Paint paint = paint_of(p);
    raster::arc(s, to_float(arg(n, a, 0)), to_float(arg(n, a, 1)), to_float(arg(n, a, 2)), to_float(arg(n, a, 3)),
                to_float(arg(n, a, 4)), paint.color, paint.alpha, paint.mode, aa);
    return 0.0;
}

// Takes the common steps itself instead of through begin_call, because the argument count is
// checked before the destination is resolved and a null target still flushes the batch.
double gfx_triangle(Program& p, int n, double* const* a) {
    GfxContext* g = p.gfx;
    if (!g) return 0.0;
    trace_gfx_call("gfx_triangle", n, a, p);
    if (g->cache.recording && g->record_call(p, kind_triangle, n, a, nullptr)) return 0.0;
    if (n < 6) return 0.0;
    raster::Bitmap* target = g->resolve_dest(true, p.gfx_dest);
    if (!target) {
        g->flush_hq_batch();
        return 0.0;
    }
    // The limit of 1024 values gives at most 512 points, the size of the arrays below; raise them
    // together. An odd last value is ignored on the raster path: 9 arguments make 4 points.
    const int used = std::min(n, 1024), points = used / 2;
    if (g->hq_frame) {  // no aa argument: always anti-aliased in a high-quality frame
        hq_path_polygon(*g, p, target, used, a);
        return 0.0;
    }
    const raster::Surface s = prepare(p, target);
    const Paint paint = paint_of(p);
    // Six or seven values are one triangle; from eight on, the points go to the convex polygon
    // fill.
    if (used < 8) {
        raster::fill_triangle(s, trunc_coord(arg(n, a, 0)), trunc_coord(arg(n, a, 1)), trunc_coord(arg(n, a, 2)),
                              trunc_coord(arg(n, a, 3)), trunc_coord(arg(n, a, 4)), trunc_coord(arg(n, a, 5)),
                              paint.color, paint.alpha, paint.mode);
        return 0.0;
    }
    int xs[512], ys[512];
    for (int i = 0; i < points; ++i) {
        xs[i] = trunc_coord(arg(n, a, 2 * i));
        ys[i] = trunc_coord(arg(n, a, 2 * i + 1));
    }
    raster::fill_convex_polygon(s, xs, ys, points, paint.color, paint.alpha, paint.mode);
    return 0.0;
}

double gfx_roundrect(Program& p, int n, double* const* a) {
    raster::Bitmap* target = begin_call(p, "gfx_roundrect", kind_roundrect, n, a);
    if (!target || n < 5) return 0.0;
    const double w = arg(n, a, 2), h = arg(n, a, 3);
    // Written as a negated test so that NaN sizes are rejected too. The sizes are not floored, so
    // a width of 0.5 passes here, though gfx_rect would drop it.
    if (!(w > 0.0 && h > 0.0)) return 0.0;
    const bool aa = flag_arg(n, a, 5, true);
    if (p.gfx->hq_frame && aa) {
        hq_path_roundrect(*p.gfx, p, target, arg(n, a, 0), arg(n, a, 1), w, h, arg(n, a, 4));
        return 0.0;
    }
    const raster::Surface s = prepare(p, target);
    const Paint paint = paint_of(p);
    raster::round_rect(s, to_float(arg(n, a, 0)), to_float(arg(n, a, 1)), to_float(w), to_float(h),
                       trunc_coord(arg(n, a, 4)), paint.color, paint.alpha, paint.mode, aa);
    return 0.0;
}

double gfx_gradrect(Program& p, int n, double* const* a) {
    raster::Bitmap* target = begin_call(p, "gfx_gradrect", kind_gradrect, n, a);
    if (!target || n < 4) return 0.0;
    const int32_t w = floor_coord(arg(n, a, 2)), h = floor_coord(arg(n, a, 3));
    if (w <= 0 || h <= 0) return 0.0;
    const raster::Surface s = prepare(p, target);
    // Tested after prepare, so a call with 4 to 7 arguments draws no gradient but still flushes
    // the batch and marks the target drawn.
    if (n < 8) return 0.0;
    const auto f = [&](int i) { return to_float(arg(n, a, i)); };
    // Values 4 to 7 are certain to be present here; the remaining eight take the default of arg
    // when omitted. The colour comes from these values alone, and only the blend mode is read from
    // the drawing state.
    const raster::Gradient gr{f(4), f(5), f(6), f(7), f(8), f(9), f(10), f(11), f(12), f(13), f(14), f(15)};
    raster::grad_rect(s, floor_coord(arg(n, a, 0)), floor_coord(arg(n, a, 1)), w, h, gr, gfx_blend_mode(p));
    return 0.0;
}

double gfx_getpixel(Program& p, double* r, double* g, double* b) {
    GfxContext* ctx = p.gfx;
    // All three outputs are needed. If one is null nothing is written, and the result is the
    // current *r, or 0 when r itself is null.
    if (!ctx || !r || !g || !b) return r ? *r : 0.0;
    if (ctx->cache.recording && ctx->cached_pixel_read(p, r, g, b)) return *r;
    raster::Bitmap* target = ctx->resolve_dest(false, p.gfx_dest);
    if (!target) return *r;
    // Pending shapes must land first, or the pixel read would lack them.
    ctx->flush_hq_batch();
    // read_surface() keeps the generation, so reading does not make the bitmap look changed. Each
    // byte is then divided by 255: 51 becomes 0.2.
    const raster::Pixel px = raster::get_pixel(target->read_surface(), trunc_coord(p.gfx_x), trunc_coord(p.gfx_y));
    *r = ((px >> 16) & 255) / 255.0;
    *g = ((px >> 8) & 255) / 255.0;
    *b = (px & 255) / 255.0;
    if (ctx->cache.recording) ctx->note_pixel_read(*r, *g, *b);
    return *r;
}

double gfx_setpixel(Program& p, double* r, double* g, double* b) {
    const double rv = r ? *r : 0.0;
    GfxContext* ctx = p.gfx;
    if (!ctx || !r || !g || !b) return rv;
    // A pixel write has no call kind and is never offered to record_call; a recording goes through
    // go_live before the pixel is drawn.
    if (ctx->cache.recording) ctx->go_live(p, "setpixel", true);
    raster::Bitmap* target = ctx->resolve_dest(true, p.gfx_dest);
    if (!target) return rv;
    const raster::Surface s = prepare(p, target);
    using gfxconv::unit_to_byte;
    // The colour's alpha byte is fixed at 255. Translucency comes from gfx_a, which is passed
    // separately to put_pixel.
    const uint32_t color = 0xFF000000u | (unit_to_byte(*r) << 16) | (unit_to_byte(*g) << 8) | unit_to_byte(*b);
    raster::put_pixel(s, floor_coord(p.gfx_x), floor_coord(p.gfx_y), color, to_float(p.gfx_a), gfx_blend_mode(p));
    return rv;
}

}  // namespace jsfx::builtins
