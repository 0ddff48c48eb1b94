// jsfx::GfxContext: the drawing state of one plug-in instance.
//
// Invariants:
// - Only the editor's thread touches a context (draw section, view tick, view event handlers); no lock.
// - The context owns its framebuffer (image number -1), the 1024 image slots, the blit scratch and memos,
//   the 128 font slots, the key queue and lists, the rasterizer and the cache; `pending_hq_target` only
//   refers to one of those bitmaps and means something only while the rasterizer has a pending batch.
// - `framebuffer_touched` is recomputed at every frame start: the framebuffer was resized then, or has
//   been drawn into since (the first draw of a frame first fills it with `gfx_clear`).
// - `vars_initialised` goes true at the first frame and never back.
// - Nothing here throws: drawing built-ins refuse instead (allocation failures included).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "runtime/gfx/draw_cache.h"
#include "runtime/gfx/hq_rasterizer.h"
#include "runtime/gfx/key_queue.h"
#include "runtime/gfx/raster/bitmap.h"
#include "runtime/gfx/raster/raster.h"
#include "runtime/gfx/text/font_store.h"

namespace jsfx {

class Program;
class CachedFont;
namespace platform {
class FontLibrary;
}

struct CachedFontDeleter {
    void operator()(CachedFont* font) const;
};

// One of the 128 font slots: defined by `gfx_setfont` with a face name, a size and letter flags.
struct FontSlot {
    std::unique_ptr<CachedFont, CachedFontDeleter> font;  // made at the first definition, then reused
    std::string face;                                     // at most 127 bytes
    int32_t size = 0;                                     // the size argument, truncated
    uint32_t flags = 0;                                   // bits of the flag letters
    int32_t height = 0;  // line height: max(size, 1) when the face was made, 0 when it was not
};

class GfxContext {
public:
    static constexpr int image_count = 1024;
    static constexpr int font_count = 128;
    static constexpr int max_image_side = 8192;

    // A pop-up menu at (x, y); answers the chosen item (1-based) or 0.
    using MenuCallback = std::function<int(const char* menu, int x, int y)>;

    // Empty slots, a 0 x 0 framebuffer; the cache is disabled when JSFX_GFX_CACHE begins with '0'.
    GfxContext();
    ~GfxContext();
    GfxContext(const GfxContext&) = delete;
    GfxContext& operator=(const GfxContext&) = delete;

    // ---- frame ----
    // The frame start, run before every run of the draw section with the view's size in device pixels
    // (both at least 1) and its pixel scale.
    void begin_frame(Program& p, int width, int height, double scale);
    // Blends the pending anti-aliased batch into its target; nothing when none is pending.
    void flush_hq_batch();
    // The first-frame defaults of the drawing variables; run once, by begin_frame.
    void reset_frame_vars(Program& p);

    // ---- framebuffer, as the view reads it ----
    raster::Pixel* framebuffer_bits() { return framebuffer.bits(); }
    int framebuffer_width() const { return framebuffer.width(); }
    int framebuffer_height() const { return framebuffer.height(); }
    int framebuffer_row_span() const { return framebuffer.row_span(); }

    // ---- fonts ----
    // The current slot's font, or null without a current slot or when its face was not made.
    CachedFont* current_font() const;
    // The current slot's line height; 0 without a current slot.
    int current_font_height() const;

    // ---- keys and dropped files (filled by the view) ----
    void push_key(int32_t code) { keys.push(code); }
    void set_key_held(int32_t code, bool down);
    void set_window_flags(int a, int b, int c) { window_flags = 1 + 2 * a + 4 * b + 8 * c; }
    // gfx_getchar's query: 65536 the window flags; c >= 1 whether key c is held; else the oldest key.
    double get_char(double c);
    // Index < 0 empties the list (false); past the end false; else copies the path into `out` (if given).
    bool dropped_file(int index, std::string* out);

    // ---- drawing state shared by the built-ins ----
    // The drawing target named by `dest` (null for none); when `drawing` and a recording swallows
    // calls, the cache's scratch bitmap.
    raster::Bitmap* resolve_dest(bool drawing, double dest);
    // Counts a draw on `target`; the first draw of a frame into the framebuffer fills it with gfx_clear.
    void mark_drawn(raster::Bitmap* target, Program& p);

    // ---- fonts and text (text_builtins.cpp) ----
    // gfx_setfont's work: define and/or select a font slot, or turn the font off. Answers 1 or 0.
    double set_font(Program& p, int n, double* const* a);
    // Reads the text of a[0] ("<bad string>" when it names none) and draws (mode 0) or measures (mode 2) it.
    void text_builtin(Program& p, double* const* a, int n, int mode);
    // Draws `text` at the pen (b: flags, right, bottom) or measures it into *b[0], *b[1].
    void draw_text(Program& p, const std::string& text, double* const* b, int count, int mode);

    // ---- images and blits (image_builtins.cpp) ----
    // Sizes image `slot` to w x h (truncated; a side below 1 makes 0 x 0; at most 8192). Answers 1 when an
    // image was made or its size changed, else 0 (also for slots outside 0..1023).
    double set_image_size(double slot, double w, double h);
    // The size of image `slot`; 0 x 0 for an empty or invalid slot.
    void image_size(double slot, int& w, int& h) const;
    // Decodes PNG bytes into image `slot` (0..1023). Answers the slot, or -1 leaving the slot as it was.
    double load_png(int slot, const uint8_t* bytes, uint64_t count);
    // gfx_blit's copy (a: source, scale, rotation[, srcx, srcy, srcw, srch[, destx, desty[, destw, desth
    // [, rotxoffs, rotyoffs]]]]).
    void blit(Program& p, int n, double* const* a);

    // ---- draw-call cache hooks (draw_cache.cpp); they act only while a recording is open ----
    // Offers a drawing call to the open recording; true when the recording takes it (nothing is drawn).
    bool record_call(Program& p, int kind, int n, double* const* a, const std::string* text);
    // Makes the open recording draw for real from here on.
    void go_live(Program& p, const char* reason, bool not_cacheable);
    // Answers a pixel read from the kept picture; false when the caller must read the pixel.
    bool cached_pixel_read(Program& p, double* r, double* g, double* b);
    // Logs a pixel read that the caller answered.
    void note_pixel_read(double r, double g, double b);
    // Widens the last recorded text call's box to the pen after drawing.
    void widen_text_bounds(Program& p);

    // ---- members ----
    MenuCallback menu_callback;
    DrawCache cache;
    raster::Bitmap framebuffer;
    std::unique_ptr<raster::Bitmap> blit_temp;
    raster::ScaledBlitMemos blit_memos;  // samples of large scaled blits from image slots
    bool framebuffer_touched = false;
    bool vars_initialised = false;
    std::array<std::unique_ptr<raster::Bitmap>, image_count> images;
    std::shared_ptr<platform::FontLibrary> font_library;  // the font list, loaded at the first font definition
    FontStore font_store;  // faces built so far, so that going back to a size is a look-up
    std::array<FontSlot, font_count> fonts;
    int32_t font_index = -1;  // current font slot; -1: the built-in 8 x 8 font
    KeyQueue keys;
    std::vector<std::string> dropped_files;
    std::set<int32_t> held_keys;
    int32_t window_flags = 7;
    bool hq_frame = false;
    double retina_scale = 1.0;
    HqRasterizer rasterizer;
    raster::Bitmap* pending_hq_target = nullptr;
    uint32_t pending_hq_color = 0;
    float pending_hq_alpha = 0.0f;
    int32_t pending_hq_mode = 0;
};

// True when JSFX_GFX_TRACE exists in the environment (any value); read once, on first use.
bool gfx_trace_enabled();

}  // namespace jsfx
