// The pixel arithmetic of the combine modes: one contract for every drawing operation.
//
// A weight w in 0..256 comes from the call's alpha: w = alpha * 256 rounded to the nearest integer,
// limited to 0..256 (NaN and alpha <= 0 give 0: nothing changes). Per pixel it is scaled by a coverage
// or source alpha byte k (0..255) as w' = (w * (k + (k >> 7))) >> 8, so k = 255 keeps w and k = 0 gives 0.
//
// With d the destination channel and c the colour (or source) channel, each of the four channels
// (blue, green, red, alpha) is combined alike:
//
//   mode 0 copy      out = (c*w + d*(256-w)) >> 8
//   mode 1 add       out = min(255, d + ((c*w) >> 8))
//   mode 2 dodge     t = min(255, (d * R[c]) >> 16), R[c] = floor(2^24 / (256 - c));  out = mix(t)
//   mode 3 multiply  t = (d * (c + 1)) >> 8;                                            out = mix(t)
//   mode 4 overlay   t = d < 128 ? (2*d*(c+1)) >> 8 : 255 - ((2*(255-d)*(256-c)) >> 8); out = mix(t)
//   mode 5 HSV       the colour's red, green and blue adjust the destination's hue, saturation and value,
//                    128 being neutral (see hsv_adjust); its alpha channel is copied; out = mix(t)
//
// where mix(t) = (t*w + d*(256-w)) >> 8. So at w = 256 copy writes the colour exactly, and every mode at
// w = 0 leaves the pixel. Modes outside 0..5 draw as copy.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/gfx/raster/bitmap.h"

namespace jsfx::raster {

enum Mode : int { mode_copy = 0, mode_add = 1, mode_dodge = 2, mode_multiply = 3, mode_overlay = 4, mode_hsv = 5 };

// Blit flags beside the mode (the mode is the low byte).
constexpr int blit_filter = 0x100;           // bilinear filtering
constexpr int blit_source_alpha = 0x10000;   // weigh each source pixel by its alpha byte
constexpr int blit_mode_mask = 0xFF;

inline int mode_of(int flags) {
    const int m = flags & blit_mode_mask;
    return m <= mode_hsv ? m : mode_copy;
}

// The weight of an alpha: alpha * 256 rounded, limited to 0..256; NaN gives 0.
inline uint32_t weight_of(float alpha) {
    if (!(alpha > 0.0f)) return 0;
    if (alpha >= 1.0f) return 256;
    return static_cast<uint32_t>(alpha * 256.0f + 0.5f);
}

// w scaled by a coverage or alpha byte k.
inline uint32_t scale_weight(uint32_t w, uint32_t k) { return (w * (k + (k >> 7))) >> 8; }

// The HSV adjustment of mode 5 on one pixel (the destination d adjusted by c), before weighting:
// hue + (c.red - 128) * 6 in 1536 steps per turn, saturation * c.green / 128 and value * c.blue / 128,
// each at most 255; the alpha byte is c's.
Pixel hsv_adjust(Pixel d, Pixel c);

// Blends n pixels of one colour into d at weight w.
using SolidSpan = void (*)(Pixel* d, int n, Pixel c, uint32_t w);
// Blends n pixels of one colour into d, the weight of each scaled by its coverage byte.
using CoverSpan = void (*)(Pixel* d, const uint8_t* coverage, int n, Pixel c, uint32_t w);
// Blends n source pixels into d at weight w (scaled by each source alpha byte when `source_alpha`).
using SourceSpan = void (*)(Pixel* d, const Pixel* s, int n, uint32_t w);

// The span function of a mode (0..5; others as copy), chosen once per drawing call.
SolidSpan solid_span(int mode);
CoverSpan cover_span(int mode);
SourceSpan source_span(int mode, bool source_alpha);

// One pixel, for the operations that touch pixels one at a time (lines, glyph edges, put_pixel).
Pixel blend_pixel(Pixel d, Pixel c, uint32_t w, int mode);

}  // namespace jsfx::raster
