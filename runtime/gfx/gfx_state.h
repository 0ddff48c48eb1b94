// The drawing state every drawing built-in shares: the colour word, the blend mode and blit flags made
// from the drawing variables, argument access and the drawing trace.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "runtime/program.h"

namespace jsfx {

// The colour word: gfx_b, gfx_g, gfx_r, gfx_a2 (each * 255, truncated, clamped to 0..255; NaN and values
// outside the int32 range give 0) in bytes 0..3.
uint32_t gfx_color(const Program& p);
// The combine mode of gfx_mode: m = gfx_mode truncated; k = (m >> 4) & 15; k when 1 <= k <= 5, else m & 1.
int gfx_blend_mode(const Program& p);
// The blit flags: the blend mode, source alpha unless gfx_mode has bit 1 (2) or the source is the
// framebuffer, bilinear filtering unless gfx_mode has bit 2 (4).
int gfx_blit_flags(const Program& p, bool source_is_framebuffer);

// One line on standard error for a drawing call when JSFX_GFX_TRACE is set:
// "name(a0, a1, ...) rgba=r,g,b,a mode=m dest=d x=x y=y" (arguments at full precision).
void trace_gfx_call(const char* name, int n, double* const* a, const Program& p);

// Argument i of a call with n arguments, or `absent` when it was not given.
inline double arg(int n, double* const* a, int i, double absent = 0.0) {
    return i < n && a && a[i] ? *a[i] : absent;
}
// A flag argument: on when above 0.5; an absent flag counts as `absent`.
inline bool flag_arg(int n, double* const* a, int i, bool absent) { return i < n && a && a[i] ? *a[i] > 0.5 : absent; }

// A double as the 32-bit float the raster calls take: limited to the float range (NaN stays NaN).
inline float to_float(double v) {
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(v);
}

}  // namespace jsfx
