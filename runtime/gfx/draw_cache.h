// jsfx::DrawCache: the state of the draw-call cache that keeps repeated stretches of drawing.
//
// A stretch between gfx_cache_begin and gfx_cache_end is recorded call by call (kind, arguments, text,
// drawing state) into a 64-bit signature; at the end the framebuffer pixels under the given rectangles
// are kept. A later stretch with the same signature over the same background gets the kept pixels back
// instead of drawing. A recording is live (calls draw and are recorded) or not live (calls are only
// recorded, and drawn later when the recording must go live or cannot reuse the kept pixels).
//
// Invariants:
// - At most one recording is open; it is owned here. While it is not live, drawing resolves to
//   `scratch`, a 1 x 1 bitmap that takes the pixels of the calls the recording swallows.
// - `draw_counts` counts, per bitmap, the primitives and image changes that touched it.
// - Entries are made on first use of an id and live as long as the context.
// - Pixels under a list of boxes are stored box by box, rows top to bottom, left to right.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/gfx/raster/bitmap.h"

namespace jsfx {

class GfxContext;
class Program;

// The half-open pixel area x0 <= x < x1, y0 <= y < y1.
struct CacheBox {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const CacheBox&) const = default;
};

// The box used when a bound is not a number.
constexpr CacheBox anywhere_box{-1073741824, -1073741824, 1073741824, 1073741824};

// Call kinds, in the order of the built-ins that record them.
namespace cache_kind {
constexpr int32_t rect = 0, line = 1, lineto = 2, circle = 3, arc = 4, triangle = 5, roundrect = 6, gradrect = 7,
                  drawstr = 8, drawnumber = 9, blit = 10, setimgdim = 11, hq_line = 12, hq_arc = 13, hq_rrect = 14,
                  hq_disc = 15, hq_area = 16, pixel_read = 17;
}  // namespace cache_kind

struct RecordedCall {
    // gfx_r, gfx_g, gfx_b, gfx_a, gfx_a2, gfx_mode, gfx_dest, gfx_x, gfx_y, gfx_texth at the call.
    enum StateIndex { red, green, blue, alpha, alpha2, mode, dest, pen_x, pen_y, text_height, state_count };

    int32_t kind = 0;
    std::vector<double> arguments;
    std::vector<double> extra_values;  // the points of gfx_hq_area
    std::string text;                  // the string of gfx_drawstr
    std::array<double, state_count> state{};
    int32_t font_index = -1;

    // Fills the state and font index from the program and the context.
    void capture_state(const Program& p, const GfxContext& g);
    // Writes the state and font index back.
    void restore_state(Program& p, GfxContext& g) const;
};

struct PixelRead {
    uint64_t signature = 0;
    double r = 0, g = 0, b = 0;
};

struct CacheRecording {
    static constexpr uint64_t initial_signature = 0x14650fb0739d0383ull;

    int32_t id = 0;
    bool live = false;
    bool not_cacheable = false;
    bool framebuffer_touched_before = false;
    bool has_rects = false;
    bool background_equal = false;
    std::vector<raster::Pixel> saved_background;
    std::vector<CacheBox> rects;
    std::vector<PixelRead> pixel_reads;
    std::vector<RecordedCall> calls;
    std::vector<CacheBox> call_boxes;
    std::vector<std::size_t> box_owners;  // for each call box, the index of its call
    int32_t last_text_box = -1;           // index into call_boxes of a text box still to widen
    std::set<int32_t> drawn_images;
    bool has_rotated_blit = false;
    uint64_t signature = initial_signature;
};

struct CacheEntry {
    bool kept = false;
    int32_t kept_width = 0;
    int32_t kept_height = 0;
    uint64_t kept_signature = 0;
    std::vector<raster::Pixel> kept_background;  // under the kept rects before the recorded drawing
    std::vector<CacheBox> kept_rects;
    std::vector<raster::Pixel> kept_pixels;  // under the kept rects after the drawing
    std::vector<PixelRead> kept_pixel_reads;
    std::vector<CacheBox> last_rects;
    int32_t last_width = 0;
    int32_t last_height = 0;
    int32_t misses = 0;  // consecutive ends that did not reuse the kept pixels
    int32_t skip = 0;    // begins still to be refused
    uint64_t kept_count = 0;
    uint64_t drawn_count = 0;
};

struct DrawCache {
    std::unique_ptr<CacheRecording> recording;
    raster::Bitmap scratch{1, 1};
    std::map<int32_t, CacheEntry> entries;
    std::unordered_map<const raster::Bitmap*, uint64_t> draw_counts;
    uint64_t font_generation = 0;
    bool disabled = false;

    // True when a recording is open and has not gone live: drawing goes to `scratch`.
    bool swallowing() const { return recording && !recording->live; }
};

}  // namespace jsfx
