/*
 * Turns the script's drawing variables into the colour word, combine mode and blit flags, and
 * writes the optional trace line. The variables are read afresh on each call and nothing is kept
 * between calls; the blit flags build on the combine mode.
 */
#include "runtime/gfx/gfx_state.h"

#include <cstdio>

#include "runtime/gfx/convert.h"
#include "runtime/gfx/gfx_context.h"
#include "runtime/gfx/raster/blend.h"

namespace jsfx {

uint32_t gfx_color(const Program& p) {
    using gfxconv::unit_to_byte;
    return unit_to_byte(p.gfx_b) | (unit_to_byte(p.gfx_g) << 8) | (unit_to_byte(p.gfx_r) << 16) |
           (unit_to_byte(p.gfx_a2) << 24);
}

int gfx_blend_mode(const Program& p) {
    const int32_t m = gfxconv::trunc_i32_or_min(p.gfx_mode);
    // With gfx_mode 49, k is 3 and bit 0 is ignored; with 96, k is 6, out of range, so bit 0
    // decides and gives 0.
    const int k = (m >> 4) & 15;
    return k >= 1 && k <= 5 ? k : (m & 1);
}

int gfx_blit_flags(const Program& p, bool source_is_framebuffer) {
    const int32_t m = gfxconv::trunc_i32_or_min(p.gfx_mode);
    int flags = gfx_blend_mode(p);
    if (!(m & 2) && !source_is_framebuffer) flags |= raster::blit_source_alpha;
    if (!(m & 4)) flags |= raster::blit_filter;
    return flags;
}

void trace_gfx_call(const char* name, int n, double* const* a, const Program& p) {
    if (!gfx_trace_enabled()) return;
    // The line is built in one buffer and written at once, so lines of different threads do not mix
    // (a line longer than the buffer is written in pieces).
    char line[4096];
    std::size_t used = 0;
    const auto put = [&](const char* format, auto... values) {
        // A piece that does not fit leaves `used` alone, so its cut text is not counted; what came
        // before is written out and the second attempt starts at the front of the buffer.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int wrote = std::snprintf(line + used, sizeof line - used, format, values...);
            if (wrote < 0) return;
            if (used + static_cast<std::size_t>(wrote) < sizeof line) {
                used += static_cast<std::size_t>(wrote);
                return;
            }
            std::fwrite(line, 1, used, stderr);
            used = 0;
        }
    };
    put("%s(", name ? name : "");
    for (int i = 0; i < n; ++i) put("%s%.17g", i ? ", " : "", arg(n, a, i));
    put(") rgba=%g,%g,%g,%g mode=%g dest=%g x=%g y=%g\n", p.gfx_r, p.gfx_g, p.gfx_b, p.gfx_a, p.gfx_mode, p.gfx_dest,
        p.gfx_x, p.gfx_y);
    std::fwrite(line, 1, used, stderr);
}

}  // namespace jsfx
