// The operations of the draw-call cache on a drawing context: begin and end of a recorded stretch,
// recording and replaying calls, going live, cached pixel reads, and the two built-ins.
//
// Invariants:
// - Every drawing built-in asks `cache_takes` right after its trace; with no recording open that costs
//   one pointer test. When it answers true the built-in must not draw.
// - Anything the cache cannot vouch for ends in drawing: the kept pixels come back only for the same
//   signature, framebuffer size, rects and background.
// - Only the editor's thread uses the cache; nothing here throws (a failed allocation makes the stretch
//   draw as if uncached).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/gfx/draw_cache.h"
#include "runtime/gfx/gfx_context.h"

namespace jsfx {

class Program;

// The box of (xa, ya) and (xb, yb) grown by m on every side: floor of the low bounds, ceil + 1 of the
// high ones, each limited to +-1e9; the anywhere box when a coordinate (or the margin) is NaN.
CacheBox call_bounds(double xa, double ya, double xb, double yb, double m);

// Same count and every box equal.
bool same_rects(const std::vector<CacheBox>& a, const std::vector<CacheBox>& b);

// Starts recording the stretch `id`: 1 when a recording starts, else 0 (cache disabled, frame not
// high-quality, id in its skip window, or a recording already open, which then is not cacheable).
int cache_begin(GfxContext& g, int32_t id);

// Ends the stretch `id` with the rectangles of the complete (x, y, w, h) groups in args[1..]: 1 when the
// kept pixels were put back instead of drawing, else 0. An id that is not the open one only flushes.
int cache_end(GfxContext& g, Program& p, int32_t id, int count, double* const* args);

// Records one call into the open recording; true when the cache takes it (the caller must not draw).
// `text` is the string of gfx_drawstr, `extras` the points of gfx_hq_area.
bool record_call(GfxContext& g, Program& p, int32_t kind, int count, double* const* args, const std::string* text,
                 const double* extras, std::size_t extra_count) noexcept;

// The hook of every drawing built-in: one pointer test when no recording is open.
inline bool cache_takes(GfxContext& g, Program& p, int32_t kind, int count, double* const* args,
                        const std::string* text = nullptr, const double* extras = nullptr,
                        std::size_t extra_count = 0) {
    return g.cache.recording && record_call(g, p, kind, count, args, text, extras, extra_count);
}

// Makes the open recording live (its calls so far are drawn now), marking it not cacheable when asked.
void go_live(GfxContext& g, Program& p, const char* reason, bool not_cacheable) noexcept;

// A gfx_getpixel during a recording: true when the kept reads answer it (r, g, b set).
bool cached_pixel_read(GfxContext& g, Program& p, double* r, double* gr, double* b) noexcept;

// Logs a real pixel read into the open recording (with its current signature).
void note_pixel_read(GfxContext& g, double r, double gr, double b) noexcept;

// Widens the box of the text call just drawn to what the pen covered; called by gfx_drawstr and
// gfx_drawnumber right after drawing while a recording is open.
void widen_text_bounds(GfxContext& g, Program& p) noexcept;

// Restores the call's drawing state and runs it again.
void replay_call(GfxContext& g, Program& p, const RecordedCall& call);

// The framebuffer pixels under `rects` into `out`; false when they cannot be stored.
bool save_background(GfxContext& g, const std::vector<CacheBox>& rects, std::vector<raster::Pixel>& out);
// True when the framebuffer pixels under `rects` are exactly `kept` (same count, same values).
bool background_unchanged(GfxContext& g, const std::vector<CacheBox>& rects, const std::vector<raster::Pixel>& kept);

namespace builtins {

// gfx_cache_begin([id]): the id truncated (missing: 0); returns 1 when a recording starts.
double gfx_cache_begin(Program& p, int count, double* const* args);
// gfx_cache_end(id, x, y, w, h [, x, y, w, h ...]): returns 1 when the kept pixels were put back.
double gfx_cache_end(Program& p, int count, double* const* args);

}  // namespace builtins

}  // namespace jsfx
