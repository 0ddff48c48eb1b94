// The draw-call cache's hooks in the drawing built-ins. A recording opens only through gfx_cache_begin;
// until one is open every hook leaves the call to draw as usual.
#include "runtime/gfx/draw_cache.h"

#include "runtime/gfx/gfx_context.h"

namespace jsfx {

bool GfxContext::record_call(Program&, int, int, double* const*, const std::string*) { return false; }

void GfxContext::go_live(Program&, const char*, bool not_cacheable) {
    (void)not_cacheable;
    if (cache.recording) cache.recording->live = true;
}

bool GfxContext::cached_pixel_read(Program&, double*, double*, double*) { return false; }

void GfxContext::note_pixel_read(double, double, double) {}

void GfxContext::widen_text_bounds(Program&) {}

}  // namespace jsfx
