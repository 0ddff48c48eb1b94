/*
 * Holds the drawing state a script sees from frame to frame and decides which bitmap each call
 * reads or draws on. begin_frame flushes leftover batched shapes, resizes the framebuffer when the
 * window changed and resets the per-frame variables. During the frame, resolve_dest turns a
 * gfx_dest value into a bitmap, and mark_drawn counts the change and performs the delayed clear on
 * the first framebuffer draw. Both share the draw cache's state with the recording code.
 */
#include "runtime/gfx/gfx_context.h"

#include <cstdlib>
#include <new>

#include "runtime/gfx/convert.h"
#include "runtime/int_conversions.h"
#include "runtime/gfx/raster/raster.h"
#include "runtime/gfx/text/cached_font.h"
#include "runtime/program.h"

namespace jsfx {

void CachedFontDeleter::operator()(CachedFont* font) const { delete font; }

namespace {

// The script's clear colour (red in the lowest byte) as a pixel (blue in the lowest byte), alpha 0.
raster::Pixel clear_pixel(double gfx_clear) {
    const uint32_t c = static_cast<uint32_t>(gfxconv::trunc_i32_or_min(gfx_clear));
    // Swaps the outer bytes: 3351057 is 0x332211 (red 0x11, green 0x22, blue 0x33) and becomes
    // 0x112233.
    return (c & 0xFF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
}

bool cache_disabled_by_environment() {
    const char* v = std::getenv("JSFX_GFX_CACHE");
    // Only the first character counts, so "0" and "0x" both disable the cache; an unset variable
    // leaves it on.
    return v && v[0] == '0';
}

}  // namespace

GfxContext::GfxContext() { cache.disabled = cache_disabled_by_environment(); }

GfxContext::~GfxContext() = default;

void GfxContext::flush_hq_batch() {
    if (rasterizer.pending())
        rasterizer.flush(pending_hq_target, pending_hq_color, pending_hq_mode, pending_hq_alpha);
}

void GfxContext::reset_frame_vars(Program& p) {
    p.gfx_r = p.gfx_g = p.gfx_b = p.gfx_a = p.gfx_a2 = 1.0;
    p.gfx_mode = 0.0;
    p.gfx_texth = 0.0;
    p.gfx_dest = -1.0;
    p.mouse_cap = p.mouse_wheel = p.mouse_hwheel = 0.0;
    keys.clear();
    held_keys.clear();
    vars_initialised = true;
}

void GfxContext::begin_frame(Program& p, int width, int height, double scale) {
    flush_hq_batch();
    hq_frame = p.gfx_hq > 0.5;
    retina_scale = scale > 0.0 ? scale : 1.0;
    if (!vars_initialised) reset_frame_vars(p);
    bool resized = false;
    if (framebuffer.width() != width || framebuffer.height() != height) {
        resized = framebuffer.resize(width, height);  // a resized bitmap is all zero
    }
    if (p.gfx_ext_retina > 0.0) p.gfx_ext_retina = scale;
    p.gfx_w = width;
    p.gfx_h = height;
    if (resized && p.gfx_clear > -1.0) raster::clear(framebuffer.surface(), clear_pixel(p.gfx_clear));
    // A resized framebuffer is already blank or cleared, so mark_drawn must not clear it again;
    // otherwise the clear waits for the first draw, and a frame that draws nothing keeps the old
    // picture.
    framebuffer_touched = resized;
    p.gfx_dest = -1.0;
    p.gfx_a = 1.0;
    p.gfx_a2 = 1.0;
    const int h = current_font_height();
    p.gfx_texth = font_index >= 0 && h > 0 ? h : 8;
}

CachedFont* GfxContext::current_font() const {
    if (font_index < 0 || font_index >= font_count) return nullptr;
    const FontSlot& slot = fonts[static_cast<std::size_t>(font_index)];
    return slot.height > 0 ? slot.font.get() : nullptr;
}

int GfxContext::current_font_height() const {
    if (font_index < 0 || font_index >= font_count) return 0;
    return fonts[static_cast<std::size_t>(font_index)].height;
}

void GfxContext::set_key_held(int32_t code, bool down) {
    try {
        if (down)
            held_keys.insert(code);
        else
            held_keys.erase(code);
    } catch (const std::bad_alloc&) {
        // A key that cannot be recorded reads as not held.
    }
}

// Anything below 1, and NaN, takes the next queued key; 65536 is tested before the held keys
// because it asks for the window flags.
double GfxContext::get_char(double c) {
    if (c >= 1.0) {
        if (c == 65536.0) return window_flags;
        return held_keys.count(args::to_int32(c)) ? 1.0 : 0.0;
    }
    return keys.pop();
}

bool GfxContext::dropped_file(int index, std::string* out) {
    if (index < 0) {
        dropped_files.clear();
        return false;
    }
    if (static_cast<std::size_t>(index) >= dropped_files.size()) return false;
    if (out) {
        try {
            *out = dropped_files[static_cast<std::size_t>(index)];
        } catch (const std::bad_alloc&) {
            // The path stays unread; the file still exists.
        }
    }
    return true;
}

raster::Bitmap* GfxContext::resolve_dest(bool drawing, double dest) {
    raster::Bitmap* target = nullptr;
    // Values between -2 and 0, such as -1.5, pass this test and mean the framebuffer.
    if (!(dest > -2.0)) return nullptr;  // NaN, -2 and below
    if (dest < 0.0) {
        target = &framebuffer;
    } else {
        const int slot = gfxconv::image_slot(dest);
        if (slot < 0) return nullptr;
        target = images[static_cast<std::size_t>(slot)].get();
        if (!target) return nullptr;
    }
    // Comes after the slot checks, so a missing image still gives null while a recording swallows
    // drawing; reads keep the real bitmap.
    if (drawing && cache.swallowing()) return &cache.scratch;
    return target;
}

// Call before writing pixels: the first framebuffer draw of a frame may clear it, which would wipe
// anything drawn earlier.
void GfxContext::mark_drawn(raster::Bitmap* target, Program& p) {
    try {
        ++cache.draw_counts[target];
    } catch (const std::bad_alloc&) {
        cache.disabled = true;  // without an exact count the cache could keep a stale picture
    }
    if (target == &framebuffer && !framebuffer_touched) {
        if (p.gfx_clear > -1.0) raster::clear(framebuffer.surface(), clear_pixel(p.gfx_clear));
        framebuffer_touched = true;
    }
}

bool gfx_trace_enabled() {
    static const bool enabled = std::getenv("JSFX_GFX_TRACE") != nullptr;
    return enabled;
}

}  // namespace jsfx
