// jsfx::DrawCache: the state of the draw-call cache that keeps repeated stretches of drawing.
//
// Invariants:
// - At most one recording is open; it is owned here.
// - `scratch` is a 1 x 1 bitmap that takes the drawing of calls a recording swallows.
// - `draw_counts` counts, per bitmap, the primitives and image changes that touched it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

#include "runtime/gfx/raster/bitmap.h"

namespace jsfx {

struct CacheRecording {
    int32_t id = 0;
    bool live = false;
};

struct CacheEntry {
    bool kept = false;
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
