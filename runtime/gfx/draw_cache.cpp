// The draw-call cache: recording, signatures, going live, kept pictures and the two built-ins.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "runtime/gfx/convert.h"
#include "runtime/gfx/draw_cache_ops.h"
#include "runtime/gfx/gfx_context.h"
#include "runtime/gfx/gfx_state.h"
#include "runtime/program.h"

namespace jsfx {

namespace {

// Multiplier of the 64-bit FNV hash. The fold functions apply one FNV-1a step to a whole 64-bit
// word, so a signature depends on the order of the folded values as well as on the values.
constexpr uint64_t fnv_prime = 0x100000001b3ull;
// Fits an int32 with room to spare, which keeps the cast in limited_bound defined.
constexpr double bound_limit = 1e9;
constexpr int32_t miss_limit = 3;
constexpr int32_t skip_after_misses = 30;

uint64_t fold(uint64_t s, uint64_t v) { return (s ^ v) * fnv_prime; }
// Folds the bit pattern, not the numeric value: 0.0 and -0.0 give different signatures, while a
// NaN with the same bits gives the same one.
uint64_t fold(uint64_t s, double v) { return fold(s, std::bit_cast<uint64_t>(v)); }
uint64_t fold_int(uint64_t s, int64_t v) { return fold(s, static_cast<uint64_t>(v)); }

// Looked up at every message, so a trace can be switched on while the editor runs.
bool cache_trace_on() { return std::getenv("JSFX_GFX_CACHE_TRACE") != nullptr; }

void trace(const char* format, ...) {
    // Checked before any formatting, so an untraced run pays only for the environment lookup and
    // for evaluating the arguments.
    if (!cache_trace_on()) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

// NaN would pass both comparisons and reach the cast, so callers must rule it out first, as
// call_bounds does.
int32_t limited_bound(double v) {
    if (v < -bound_limit) v = -bound_limit;
    if (v > bound_limit) v = bound_limit;
    return static_cast<int32_t>(v);
}

// A destination of -1, -1.5 or -0.5 counts as the framebuffer; 0 and above name images, and -2,
// anything lower and NaN are neither.
bool draws_into_framebuffer(double dest) { return dest > -2.0 && dest < 0.0; }

// The box of a set of points (xs at even, ys at odd positions of `v`), plus extra y values.
CacheBox point_set_bounds(const double* v, std::size_t count, const double* extra_y, std::size_t extra_count,
                          double m) {
    // The limits start inverted, so without any points call_bounds sorts the infinities and
    // returns a box from -1e9 to 1e9 rather than an empty one. NaN is tracked separately because
    // std::min and std::max would silently drop it here.
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    bool nan = false;
    const auto take_x = [&](double x) { nan |= std::isnan(x), x0 = std::min(x0, x), x1 = std::max(x1, x); };
    const auto take_y = [&](double y) { nan |= std::isnan(y), y0 = std::min(y0, y), y1 = std::max(y1, y); };
    // The i + 1 test drops a trailing x that has no y.
    for (std::size_t i = 0; i + 1 < count; i += 2) take_x(v[i]), take_y(v[i + 1]);
    for (std::size_t i = 0; i < extra_count; ++i) take_y(extra_y[i]);
    if (nan) return anywhere_box;
    return call_bounds(x0, y0, x1, y1, m);
}

// The image a blit reads, as a bitmap (the framebuffer for -2 < n < 0), or null.
raster::Bitmap* blit_source(GfxContext& g, double n) { return g.resolve_dest(false, n); }

CacheBox blit_bounds(GfxContext& g, const Program& p, int count, double* const* args) {
    // Mirrors the optional arguments of a blit: seven or more give the source size, nine or more
    // the position (else the pen), eleven or more the drawn size (else scale times source size). A
    // 100x50 image at scale 2 with the pen at 10,20 spans 10..210 by 20..120, which the margin of
    // 2 turns into [8,213) by [18,123).
    const raster::Bitmap* src = count >= 1 ? blit_source(g, *args[0]) : nullptr;
    double sw = src ? src->width() : 0.0, sh = src ? src->height() : 0.0;
    if (count >= 7) sw = *args[5], sh = *args[6];
    const double scale = arg(count, args, 1, 1.0);
    const double dx = count >= 9 ? *args[7] : p.gfx_x;
    const double dy = count >= 9 ? *args[8] : p.gfx_y;
    const double dw = count >= 11 ? *args[9] : scale * sw;
    const double dh = count >= 11 ? *args[10] : scale * sh;
    return call_bounds(dx, dy, dx + dw, dy + dh, 2.0);
}

// The box of a call that draws into the framebuffer, by its kind.
CacheBox box_of(GfxContext& g, const Program& p, const RecordedCall& call, int count, double* const* args,
                CacheRecording& r) {
    const auto a = [&](int i) { return arg(count, args, i); };
    switch (call.kind) {
        case cache_kind::rect:
        case cache_kind::gradrect:
            return call_bounds(std::floor(a(0)), std::floor(a(1)), std::floor(a(0)) + std::floor(a(2)),
                               std::floor(a(1)) + std::floor(a(3)), 1.0);
        case cache_kind::line:
            return call_bounds(a(0), a(1), a(2), a(3), 2.0);
        case cache_kind::lineto:
            return call_bounds(a(0), a(1), p.gfx_x, p.gfx_y, 2.0);
        case cache_kind::circle:
        case cache_kind::arc:
        case cache_kind::hq_disc:
            return call_bounds(a(0) - a(2), a(1) - a(2), a(0) + a(2), a(1) + a(2), 2.0);
        case cache_kind::triangle:
            return point_set_bounds(call.arguments.data(), call.arguments.size(), nullptr, 0, 2.0);
        case cache_kind::roundrect:
        case cache_kind::hq_rrect:
            return call_bounds(a(0), a(1), a(0) + a(2), a(1) + a(3), 2.0);
        case cache_kind::drawstr:
        case cache_kind::drawnumber:
            // Only a placeholder at the pen, since the extent of the text is not known yet;
            // widen_text_bounds replaces it once the pen has moved.
            return call_bounds(p.gfx_x, p.gfx_y, p.gfx_x, p.gfx_y, 0.0);
        case cache_kind::blit:
            // No box is worked out for a rotated blit. The flag alone stops cache_end from keeping
            // the stretch, and the empty box is skipped by its containment test.
            if (count >= 3 && std::fabs(*args[2]) > 1e-9) {
                r.has_rotated_blit = true;
                return CacheBox{0, 0, 0, 0};
            }
            return blit_bounds(g, p, count, args);
        case cache_kind::hq_line:
            return call_bounds(a(0), a(1), a(2), a(3), 3.0 + a(4) / 2.0);
        case cache_kind::hq_arc:
            return call_bounds(a(0) - a(2), a(1) - a(2), a(0) + a(2), a(1) + a(2), 3.0 + a(5) / 2.0);
        case cache_kind::hq_area: {
            // The baseline joins the y values, so a curve lying wholly on one side of it still
            // gets a box that reaches it.
            const double baseline = a(3);
            return point_set_bounds(call.extra_values.data(), call.extra_values.size(), &baseline, 1,
                                    3.0 + std::fabs(a(4)));
        }
        default:
            return anywhere_box;
    }
}

// Boxes are half-open. One lying outside the framebuffer comes out inverted or empty, so callers
// test the result with empty_box before using its size.
CacheBox clip_to(const CacheBox& b, int32_t w, int32_t h) {
    return CacheBox{std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, w), std::min(b.y1, h)};
}

bool empty_box(const CacheBox& b) { return b.x1 <= b.x0 || b.y1 <= b.y0; }

// The box must fit into a single rectangle; one that straddles two adjoining rectangles is not
// inside either.
bool inside(const CacheBox& b, const CacheBox& rect) {
    return b.x0 >= rect.x0 && b.y0 >= rect.y0 && b.x1 <= rect.x1 && b.y1 <= rect.y1;
}

// Visits every framebuffer pixel under `rects` (clipped to the framebuffer) in storage order.
template <typename Visit>
void for_each_pixel(GfxContext& g, const std::vector<CacheBox>& rects, Visit&& visit) {
    // Pixels come rectangle by rectangle, row by row, and a pixel under two overlapping rectangles
    // is visited twice. Saving, comparing and restoring all rely on this same order to match
    // pixels with a flat vector by a running index.
    raster::Pixel* bits = g.framebuffer_bits();
    const int span = g.framebuffer_row_span();
    for (const CacheBox& raw : rects) {
        const CacheBox b = clip_to(raw, g.framebuffer_width(), g.framebuffer_height());
        if (empty_box(b)) continue;
        for (int32_t y = b.y0; y < b.y1; ++y)
            for (int32_t x = b.x0; x < b.x1; ++x) visit(bits[static_cast<std::ptrdiff_t>(y) * span + x]);
    }
}

std::size_t pixel_count(GfxContext& g, const std::vector<CacheBox>& rects) {
    // Counts overlaps as often as for_each_pixel visits them, so the result is exactly the length
    // of a vector filled by that walk.
    std::size_t n = 0;
    for (const CacheBox& raw : rects) {
        const CacheBox b = clip_to(raw, g.framebuffer_width(), g.framebuffer_height());
        if (!empty_box(b)) n += static_cast<std::size_t>(b.x1 - b.x0) * static_cast<std::size_t>(b.y1 - b.y0);
    }
    return n;
}

void restore_pixels(GfxContext& g, const std::vector<CacheBox>& rects, const std::vector<raster::Pixel>& kept) {
    // A different size means the pixels were taken for other rectangles or another framebuffer
    // size; going on would index past the end of `kept` or misplace pixels.
    if (kept.size() != pixel_count(g, rects)) return;
    std::size_t i = 0;
    for_each_pixel(g, rects, [&](raster::Pixel& px) { px = kept[i++]; });
}

// Replays the calls of `r` that `keep` selects, with `r` detached so that they draw for real.
template <typename Keep>
void replay_calls(GfxContext& g, Program& p, const CacheRecording& r, Keep&& keep) {
    for (const RecordedCall& call : r.calls)
        if (keep(call)) replay_call(g, p, call);
}

}  // namespace

// Takes the snapshot that serves two ends: stored with each recorded call, it lets the call be
// replayed as it was issued; taken around a replay, it protects the script's current variables.
// The order of the list must match the indices restore_state uses.
void RecordedCall::capture_state(const Program& p, const GfxContext& g) {
    state = {p.gfx_r, p.gfx_g, p.gfx_b, p.gfx_a, p.gfx_a2, p.gfx_mode, p.gfx_dest, p.gfx_x, p.gfx_y, p.gfx_texth};
    font_index = g.font_index;
}

void RecordedCall::restore_state(Program& p, GfxContext& g) const {
    p.gfx_r = state[red];
    p.gfx_g = state[green];
    p.gfx_b = state[blue];
    p.gfx_a = state[alpha];
    p.gfx_a2 = state[alpha2];
    p.gfx_mode = state[mode];
    p.gfx_dest = state[dest];
    p.gfx_x = state[pen_x];
    p.gfx_y = state[pen_y];
    p.gfx_texth = state[text_height];
    g.font_index = font_index;
}

// Returns the half-open box around two corners given in any order, grown by `m` and rounded
// outwards. For 10,20 to 30.5,40 with m = 2, x runs from floor(8) = 8 to ceil(32.5) + 1 = 34 and y
// from 18 to 43.
CacheBox call_bounds(double xa, double ya, double xb, double yb, double m) {
    const double x0 = std::floor(std::min(xa, xb) - m), x1 = std::ceil(std::max(xa, xb) + m) + 1.0;
    const double y0 = std::floor(std::min(ya, yb) - m), y1 = std::ceil(std::max(ya, yb) + m) + 1.0;
    // Inputs and results are both tested: std::min and std::max can hide a NaN corner, and a NaN
    // margin shows only in the results.
    if (std::isnan(xa) || std::isnan(ya) || std::isnan(xb) || std::isnan(yb) || std::isnan(x0) || std::isnan(x1) ||
        std::isnan(y0) || std::isnan(y1))
        return anywhere_box;
    return CacheBox{limited_bound(x0), limited_bound(y0), limited_bound(x1), limited_bound(y1)};
}

// Order counts: the same rectangles listed differently compare unequal, as they must, because
// saved pixels are stored in rectangle order.
bool same_rects(const std::vector<CacheBox>& a, const std::vector<CacheBox>& b) { return a == b; }

// Copies the pixels under `rects` into `out`; cache_end also uses it to take the finished picture.
// All memory is reserved inside the try, so the push_backs that follow do not allocate and cannot
// throw.
bool save_background(GfxContext& g, const std::vector<CacheBox>& rects, std::vector<raster::Pixel>& out) {
    try {
        out.clear();
        out.reserve(pixel_count(g, rects));
    } catch (const std::exception&) {
        return false;
    }
    for_each_pixel(g, rects, [&](raster::Pixel& px) { out.push_back(px); });
    return true;
}

bool background_unchanged(GfxContext& g, const std::vector<CacheBox>& rects, const std::vector<raster::Pixel>& kept) {
    if (kept.size() != pixel_count(g, rects)) return false;
    std::size_t i = 0;
    bool equal = true;
    // After the first difference the short circuit stops both the comparing and the index; the
    // walk still runs to its end.
    for_each_pixel(g, rects, [&](raster::Pixel& px) { equal = equal && px == kept[i++]; });
    return equal;
}

// Returns 1 when a recording was started and 0 when the stretch simply draws. The batch is flushed
// first because the pixels under the rectangles are compared or saved below and must include
// everything drawn so far.
int cache_begin(GfxContext& g, int32_t id) {
    g.flush_hq_batch();
    DrawCache& cache = g.cache;
    if (cache.recording) {
        // Recordings do not nest: an inner begin spoils the outer recording and gets none of its
        // own. An inner end with a different id then leaves the outer recording open.
        cache.recording->not_cacheable = true;
        return 0;
    }
    try {
        CacheEntry& e = cache.entries[id];
        if (cache.disabled || !g.hq_frame) return 0;
        if (e.skip > 0) {
            --e.skip;
            return 0;
        }
        auto r = std::make_unique<CacheRecording>();
        r->id = id;
        r->framebuffer_touched_before = g.framebuffer_touched;
        // The rectangles arrive only at cache_end, so the ones from the previous frame stand in
        // for them. A steady stretch therefore draws in frame 1 to learn its rectangles, draws in
        // frame 2 with the background saved and its picture kept, and can be answered from frame 3
        // on.
        if (!e.last_rects.empty() && g.framebuffer_width() == e.last_width && g.framebuffer_height() == e.last_height) {
            r->rects = e.last_rects;
            r->has_rects = true;
            // The pixel comparison is the costly test and comes last, after the cheap ones have
            // shown that the kept data belongs to this size and these rectangles.
            r->background_equal = e.kept && e.kept_width == g.framebuffer_width() &&
                                  e.kept_height == g.framebuffer_height() && same_rects(e.kept_rects, r->rects) &&
                                  background_unchanged(g, r->rects, e.kept_background);
            if (!r->background_equal && !save_background(g, r->rects, r->saved_background)) r->not_cacheable = true;
        }
        // With an unchanged background the kept picture may still apply, so calls are held back
        // until cache_end decides. Otherwise they are drawn at once while still being recorded.
        r->live = !r->background_equal;
        cache.recording = std::move(r);
        return 1;
    } catch (const std::exception&) {
        return 0;  // no room to record: the stretch draws as usual
    }
}

// Logs one drawing call and extends the signature. Returns true when the call is held back and the
// caller must not draw it, false when the caller carries on itself.
bool record_call(GfxContext& g, Program& p, int32_t kind, int count, double* const* args, const std::string* text,
                 const double* extras, std::size_t extra_count) noexcept {
    CacheRecording* r = g.cache.recording.get();
    if (!r) return false;
    // A blit from the framebuffer would read pixels that held-back calls have not drawn yet, and a
    // resize would hit an image with drawing still pending, so both first bring everything up to
    // date. go_live moves the recording out and back, so `r` stays valid.
    if (kind == cache_kind::blit && count >= 1 && draws_into_framebuffer(*args[0]))
        go_live(g, p, "blit from the framebuffer", true);
    else if (kind == cache_kind::setimgdim && count >= 1 && r->drawn_images.count(gfxconv::trunc_i32_sat(*args[0])))
        go_live(g, p, "image resized after drawing into it", false);
    try {
        RecordedCall call;
        call.kind = kind;
        call.arguments.reserve(static_cast<std::size_t>(std::max(count, 0)));
        for (int i = 0; i < count; ++i) call.arguments.push_back(*args[i]);
        if (text)
            call.text = *text;
        else if (kind == cache_kind::drawstr)
            call.text = "<bad string>";
        if (extras) call.extra_values.assign(extras, extras + extra_count);
        call.capture_state(p, g);

        // The signature covers everything recorded so far plus this call with its variables, so
        // the same rectangle in another colour, or at another place in the sequence, gives a
        // different result.
        uint64_t s = r->signature;
        s = fold_int(s, kind);
        s = fold_int(s, count);
        for (double v : call.arguments) s = fold(s, v);
        for (unsigned char c : call.text) s = fold(s, uint64_t{c});
        s = fold(s, static_cast<uint64_t>(call.text.size()));
        for (double v : call.extra_values) s = fold(s, v);
        for (double v : call.state) s = fold(s, v);
        s = fold_int(s, call.font_index);
        // Makes the signature change when fonts were redefined although the font index stayed the
        // same.
        s = fold(s, g.cache.font_generation);

        // The arguments name only the image, not what it holds, so its content has to enter the
        // signature in some other way.
        if (kind == cache_kind::blit && count >= 1) {
            const raster::Bitmap* src = blit_source(g, *args[0]);
            // Packs width into the upper and height into the lower 32 bits, so 640x480 and 480x640
            // differ.
            const auto size_word = [](const raster::Bitmap* b) {
                return (static_cast<uint64_t>(static_cast<uint32_t>(b->width())) << 32) |
                       static_cast<uint32_t>(b->height());
            };
            // An image already drawn in this stretch got that drawing from calls the signature
            // includes, so a fixed 0 is folded instead of its draw count.
            if (r->drawn_images.count(gfxconv::trunc_i32_sat(*args[0]))) {
                s = fold(s, uint64_t{0});
                if (src) s = fold(s, size_word(src));
            } else if (!src) {
                s = s * fnv_prime;
            } else {
                // For an image untouched by the stretch, the draw count acts as a version number:
                // drawing into it elsewhere changes the signature.
                s = fold(s, g.cache.draw_counts[src]);
                s = fold(s, size_word(src));
            }
        }
        r->signature = s;

        // Done after the signature, so a call's own destination does not yet count as drawn when
        // its source is judged. A setimgdim names its image by argument, whatever gfx_dest says.
        const double dest = call.state[RecordedCall::dest];
        if (kind == cache_kind::setimgdim) {
            if (count >= 1) r->drawn_images.insert(gfxconv::trunc_i32_sat(*args[0]));
        } else if (dest >= 0.0) {
            r->drawn_images.insert(gfxconv::trunc_i32_sat(dest));
        }
        // The box and its owner are appended together, before the call itself, so the current size
        // of `calls` is the index this call is about to get.
        if (draws_into_framebuffer(dest) && kind != cache_kind::setimgdim) {
            const CacheBox box = box_of(g, p, call, count, args, *r);
            if (kind == cache_kind::drawstr || kind == cache_kind::drawnumber)
                r->last_text_box = static_cast<int32_t>(r->call_boxes.size());
            r->call_boxes.push_back(box);
            r->box_owners.push_back(r->calls.size());
        }
        r->calls.push_back(std::move(call));
    } catch (const std::exception&) {
        // The call could not be recorded: draw it and every call before it, and keep nothing.
        go_live(g, p, "out of memory", true);
        return false;
    }
    // Text and setimgdim return false even while other calls are held back. For text, the pen
    // position afterwards is needed by widen_text_bounds and by later calls, and it cannot be
    // derived here.
    const bool taken =
        !r->live && kind != cache_kind::drawstr && kind != cache_kind::drawnumber && kind != cache_kind::setimgdim;
    // A held-back line must still move the pen, because the next call records gfx_x and gfx_y as
    // its starting state and the script may read them.
    if (taken && kind == cache_kind::lineto && count >= 2) {
        p.gfx_x = *args[0];
        p.gfx_y = *args[1];
    }
    return taken;
}

// Switches a holding recording to drawing at once by replaying what it has collected so far.
// Recording goes on afterwards, so the stretch can still be kept at its end unless `not_cacheable`
// is set. On a recording that is already live only that flag has an effect.
void go_live(GfxContext& g, Program& p, const char* reason, bool not_cacheable) noexcept {
    CacheRecording* r = g.cache.recording.get();
    if (!r) return;
    if (not_cacheable || !r->live) trace("cache %d: live (%s)\n", r->id, reason);
    if (not_cacheable) r->not_cacheable = true;
    if (r->live) return;
    // Without a current recording, record_call returns false and the replayed calls really draw
    // instead of being recorded a second time.
    std::unique_ptr<CacheRecording> detached = std::move(g.cache.recording);
    g.flush_hq_batch();
    // Each replayed call sets the drawing variables to its own snapshot, so the script's present
    // values are put aside and restored after the loop.
    RecordedCall saved;
    saved.capture_state(p, g);
    replay_calls(g, p, *detached, [](const RecordedCall&) { return true; });
    saved.restore_state(p, g);
    detached->live = true;
    g.cache.recording = std::move(detached);
}

// Tries to answer a pixel read from the kept frame, which spares drawing the held-back calls. On
// false the caller has to read the real pixel, which by then is up to date.
bool cached_pixel_read(GfxContext& g, Program& p, double* r_out, double* g_out, double* b_out) noexcept {
    CacheRecording* r = g.cache.recording.get();
    if (!r) return false;
    uint64_t s = fold(r->signature, uint64_t{0xBFF0000000000000ull});
    s = fold(s, p.gfx_dest);
    s = fold(s, p.gfx_x);
    s = fold(s, p.gfx_y);
    try {
        // The value read from an image the stretch has not drawn depends on outside drawing, so
        // its draw count is folded in; an invalid or empty slot counts as 0.
        if (p.gfx_dest >= 0.0 && !r->drawn_images.count(gfxconv::trunc_i32_sat(p.gfx_dest))) {
            const int slot = gfxconv::image_slot(p.gfx_dest);
            const raster::Bitmap* image = slot >= 0 ? g.images[static_cast<std::size_t>(slot)].get() : nullptr;
            s = fold(s, image ? g.cache.draw_counts[image] : uint64_t{0});
        }
        // Stored before the answer is known, so that note_pixel_read files a freshly read value
        // under this same signature.
        r->signature = s;
        RecordedCall call;
        call.kind = cache_kind::pixel_read;
        call.capture_state(p, g);
        r->calls.push_back(std::move(call));
        if (r->live) return false;

        const CacheEntry& e = g.cache.entries[r->id];
        bool answerable = e.kept;
        // Outside the kept rectangles the framebuffer was never compared with the earlier frame,
        // so a kept value there would prove nothing.
        if (answerable && draws_into_framebuffer(p.gfx_dest)) {
            const int32_t x = gfxconv::trunc_coord(p.gfx_x), y = gfxconv::trunc_coord(p.gfx_y);
            answerable = std::any_of(e.kept_rects.begin(), e.kept_rects.end(),
                                     [&](const CacheBox& b) { return x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1; });
        }
        // Reads are matched by position and signature. As the signature chains all earlier calls
        // and reads, a match means the stretch has run the same way up to this point.
        const std::size_t index = r->pixel_reads.size();
        answerable = answerable && index < e.kept_pixel_reads.size() && e.kept_pixel_reads[index].signature == s;
        if (answerable) {
            const PixelRead& read = e.kept_pixel_reads[index];
            *r_out = read.r;
            *g_out = read.g;
            *b_out = read.b;
            // Copied into the new list to keep positions aligned for the reads that follow, and to
            // leave the list complete if this frame is kept in turn.
            r->pixel_reads.push_back(read);
            return true;
        }
    } catch (const std::exception&) {
        go_live(g, p, "out of memory", true);
        return false;
    }
    go_live(g, p, "a pixel read the kept frame cannot answer", false);
    return false;
}

// Logs a value that was really read. It has to follow its cached_pixel_read before another call is
// recorded, since it takes the recording's current signature as the key.
void note_pixel_read(GfxContext& g, double r, double gr, double b) noexcept {
    CacheRecording* rec = g.cache.recording.get();
    if (!rec) return;
    try {
        rec->pixel_reads.push_back(PixelRead{rec->signature, r, gr, b});
    } catch (const std::exception&) {
        rec->not_cacheable = true;  // a read that is not logged cannot be answered later
    }
}

// Replaces the placeholder box of the latest text call, using the pen before it (from the
// snapshot) and after it (from the program). It must run right after the text, while that call is
// still the last one. A pen moving from 10 to 50 at y 20 with height 12 gives [6,55) by [16,37).
void widen_text_bounds(GfxContext& g, Program& p) noexcept {
    CacheRecording* r = g.cache.recording.get();
    if (!r || r->last_text_box < 0 || r->calls.empty()) return;
    const RecordedCall& last = r->calls.back();
    const double x0 = last.state[RecordedCall::pen_x], y0 = last.state[RecordedCall::pen_y];
    const double t = last.state[RecordedCall::text_height];
    const double x = p.gfx_x, y = p.gfx_y;
    double right = std::max(x, x0);
    double bottom = std::max(y, y0) + std::max(t, 1.0);
    // A drawstr with four or more arguments carries a right and a bottom limit, and its text may
    // sit anywhere up to them, so the box is stretched that far.
    if (last.kind == cache_kind::drawstr && last.arguments.size() >= 4) {
        right = std::max(right, last.arguments[2]);
        bottom = std::max(bottom, last.arguments[3]);
    }
    const double left = std::min(x, x0), top = std::min(y, y0);
    r->call_boxes[static_cast<std::size_t>(r->last_text_box)] = call_bounds(left, top, right, bottom, 4.0);
    // The box is final now; a second call before the next text does nothing.
    r->last_text_box = -1;
}

// Closes the recording and returns 1 only when the kept picture was put on screen; otherwise the
// stretch has been drawn in full by the time it returns 0.
int cache_end(GfxContext& g, Program& p, int32_t id, int count, double* const* args) {
    // An end without a matching begin leaves a recording of another id open.
    if (!g.cache.recording || g.cache.recording->id != id) {
        g.flush_hq_batch();
        return 0;
    }
    g.flush_hq_batch();
    // Taken out of the context first, so that replayed calls draw instead of being recorded.
    const std::unique_ptr<CacheRecording> r = std::move(g.cache.recording);
    RecordedCall saved;
    saved.capture_state(p, g);
    const int32_t fw = g.framebuffer_width(), fh = g.framebuffer_height();

    CacheEntry* entry = nullptr;
    std::vector<CacheBox> rects;
    bool bookkeeping = true;
    try {
        entry = &g.cache.entries[id];
        // Argument 0 is the id and each following group of four is x, y, width, height; an
        // incomplete last group is ignored. Nine arguments give two rectangles, at i = 1 and i =
        // 5.
        for (int i = 1; i + 3 < count; i += 4) {
            const double x = std::floor(*args[i]), y = std::floor(*args[i + 1]);
            const double w = std::floor(*args[i + 2]), h = std::floor(*args[i + 3]);
            // The minus 1 offsets the extra pixel call_bounds adds: x = 10 with w = 20 passes 10
            // and 29 and yields [10,30).
            CacheBox b = call_bounds(x, y, x + w - 1.0, y + h - 1.0, 0.0);
            b = clip_to(b, fw, fh);
            if (!empty_box(b)) rects.push_back(b);
        }
        // Remembered even if this frame cannot be kept, because the next cache_begin needs them to
        // know which background to save or compare.
        entry->last_rects = rects;
        entry->last_width = fw;
        entry->last_height = fh;
    } catch (const std::exception&) {
        bookkeeping = false;
    }

    // The rectangles must equal those cache_begin worked with; otherwise the background it saved
    // or compared belongs to other pixels.
    bool cacheable = bookkeeping && r->framebuffer_touched_before && !r->has_rotated_blit && !r->not_cacheable &&
                     !rects.empty() && r->has_rects && same_rects(r->rects, rects);
    if (cacheable) {
        // Restoring the kept pixels reproduces only what lies under the rectangles, so a single
        // visible box reaching outside them rules out keeping. Parts beyond the framebuffer edge
        // are clipped away first and do not count.
        for (std::size_t i = 0; i < r->call_boxes.size(); ++i) {
            const CacheBox b = clip_to(r->call_boxes[i], fw, fh);
            if (empty_box(b)) continue;
            if (std::any_of(rects.begin(), rects.end(), [&](const CacheBox& rect) { return inside(b, rect); }))
                continue;
            cacheable = false;
            const std::size_t owner = r->box_owners[i];
            const RecordedCall& call = r->calls[owner];
            const auto a = [&](std::size_t k) { return k < call.arguments.size() ? call.arguments[k] : 0.0; };
            trace(
                "cache %d: drawing call %zu (kind %d '%s' %g %g %g %g at %g,%g) at [%d,%d)-[%d,%d) is outside the "
                "rectangles\n",
                id, owner, call.kind, call.text.c_str(), a(0), a(1), a(2), a(3), call.state[RecordedCall::pen_x],
                call.state[RecordedCall::pen_y], b.x0, b.y0, b.x1, b.y1);
            break;
        }
    }

    // Without an entry nothing can be compared or kept, but calls held back so far still have to
    // appear on screen.
    if (!bookkeeping) {
        if (!r->live) replay_calls(g, p, *r, [](const RecordedCall&) { return true; });
        g.flush_hq_batch();
        saved.restore_state(p, g);
        return 0;
    }
    CacheEntry& e = *entry;

    // The kept pixels are the finished result over one particular background, so equal calls are
    // not enough: size, rectangles and the pixels underneath must match too.
    if (!r->live && cacheable && e.kept && e.kept_width == fw && e.kept_height == fh &&
        same_rects(e.kept_rects, rects) && e.kept_signature == r->signature && r->background_equal) {
        // Images drawn in the stretch are brought up to date; the framebuffer gets the kept picture.
        replay_calls(g, p, *r, [](const RecordedCall& c) {
            // Images outlive the stretch and may be read later, so resizes and calls drawing into
            // images take effect even when the framebuffer drawing is skipped.
            return c.kind == cache_kind::setimgdim ||
                   (c.kind != cache_kind::pixel_read && c.state[RecordedCall::dest] >= 0.0);
        });
        g.flush_hq_batch();
        // The pixels are written directly below, without a drawing call that would register the
        // change.
        g.mark_drawn(&g.framebuffer, p);
        restore_pixels(g, rects, e.kept_pixels);
        saved.restore_state(p, g);
        ++e.kept_count;
        e.misses = 0;
        trace("cache %d: kept (%zu calls, %zu pixel reads)\n", id, r->calls.size(), r->pixel_reads.size());
        return 1;
    }

    if (!r->live) {
        replay_calls(g, p, *r, [](const RecordedCall&) { return true; });
        g.flush_hq_batch();
        saved.restore_state(p, g);
    }
    ++e.drawn_count;
    const char* reason = !cacheable                         ? "not cacheable"
                         : !e.kept                          ? "nothing kept"
                         : e.kept_signature != r->signature ? "calls changed"
                         : r->background_equal              ? "size changed"
                                                            : "pixels under it changed";
    trace("cache %d: drawn %s(%zu calls, %s)\n", id, r->live ? "live " : "", r->calls.size(), reason);

    // Cleared before anything is overwritten, so an allocation failure halfway leaves the entry
    // unused instead of mixing two frames.
    e.kept = false;
    if (cacheable) {
        try {
            // With an equal background nothing was saved at cache_begin, and the copy from the
            // earlier frame already holds the same pixels.
            if (!r->background_equal) e.kept_background = r->saved_background;
            e.kept_pixel_reads = r->pixel_reads;
            e.kept_rects = rects;
            if (save_background(g, rects, e.kept_pixels)) {
                // Set only after the picture has been copied completely.
                e.kept = true;
                e.kept_width = fw;
                e.kept_height = fh;
                e.kept_signature = r->signature;
            }
        } catch (const std::exception&) {
            // Nothing kept: the next frame draws again.
        }
    }
    // Every drawn frame counts as a miss, even one that was kept. After three in a row without a
    // kept picture shown, the next 30 eligible begins of this id return 0 and spare the cost of
    // recording; a shown picture resets the count.
    if (++e.misses >= miss_limit) {
        e.misses = 0;
        e.skip = skip_after_misses;
    }
    return 0;
}

namespace builtins {

// Without a graphics context both built-ins do nothing and return 0. A missing id counts as 0, so
// a begin and an end without arguments still pair up.
double gfx_cache_begin(Program& p, int count, double* const* args) {
    if (!p.gfx) return 0.0;
    const int32_t id = count >= 1 ? gfxconv::trunc_i32_sat(*args[0]) : 0;
    return cache_begin(*p.gfx, id);
}

double gfx_cache_end(Program& p, int count, double* const* args) {
    if (!p.gfx) return 0.0;
    const int32_t id = count >= 1 ? gfxconv::trunc_i32_sat(*args[0]) : 0;
    return cache_end(*p.gfx, p, id, count, args);
}

}  // namespace builtins

}  // namespace jsfx

namespace jsfx {

// The context's cache hooks, as the drawing built-ins call them.
bool GfxContext::record_call(Program& p, int kind, int n, double* const* a, const std::string* text) {
    // Calls recorded through this hook carry no extra values, so only their arguments, text and
    // state enter the signature.
    return jsfx::record_call(*this, p, kind, n, a, text, nullptr, 0);
}
void GfxContext::go_live(Program& p, const char* reason, bool not_cacheable) {
    jsfx::go_live(*this, p, reason, not_cacheable);
}
bool GfxContext::cached_pixel_read(Program& p, double* r, double* g, double* b) {
    return jsfx::cached_pixel_read(*this, p, r, g, b);
}
void GfxContext::note_pixel_read(double r, double g, double b) { jsfx::note_pixel_read(*this, r, g, b); }
void GfxContext::widen_text_bounds(Program& p) { jsfx::widen_text_bounds(*this, p); }

}  // namespace jsfx
