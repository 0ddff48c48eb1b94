// The raster operations of the drawing built-ins: fills, lines, shapes, gradients, pixels, blits and the
// built-in 8 x 8 characters, on Surfaces.
//
// Invariants:
// - Every operation clips to its surface: nothing outside it is written or read.
// - Colour words and pixels are 32-bit: blue low byte, then green, red, alpha; not premultiplied.
// - `alpha` gives the weight of blend.h; `mode` is a combine mode 0..5 (others draw as copy). The mode is
//   chosen once per call and the inner loops run per span.
// - Integer coordinates are pixel indices; a pixel (x, y) is the point (x, y) for the float shapes, so a
//   circle centred on (10, 10) is symmetric around pixel 10.
#pragma once

#include <cstdint>

#include "runtime/gfx/raster/bitmap.h"

namespace jsfx::raster {

// Every pixel of `s` becomes `value`.
void clear(const Surface& s, Pixel value);

// Fills columns x .. x+w-1 of rows y .. y+h-1.
void fill_rect(const Surface& s, int x, int y, int w, int h, Pixel color, float alpha, int mode);
// The outline of columns x .. x+w and rows y .. y+h (so w = h = 0 is one pixel); each pixel once.
void draw_rect(const Surface& s, int x, int y, int w, int h, Pixel color, float alpha, int mode);

// Shortens the line to the part inside 0 .. width-1 x 0 .. height-1; false when nothing is left.
bool clip_line(int& x1, int& y1, int& x2, int& y2, int width, int height);
// A line from (x1, y1) to (x2, y2), both ends drawn; anti-aliased lines weigh the two pixels beside the
// ideal line by their distance (horizontal, vertical and 45-degree lines stay crisp).
void line(const Surface& s, int x1, int y1, int x2, int y2, Pixel color, float alpha, int mode, bool aa);

// A one-pixel ring of radius r around (cx, cy); anti-aliased rings weigh pixels by their distance from it.
void circle(const Surface& s, float cx, float cy, float r, Pixel color, float alpha, int mode, bool aa);
// The disc of radius r: every pixel whose distance from the centre is at most r (anti-aliased: the rim
// pixels weighted by how far inside they are).
void fill_circle(const Surface& s, float cx, float cy, float r, Pixel color, float alpha, int mode, bool aa);
// The part of the ring from angle a1 to a2 (radians, 0 straight up, growing clockwise on screen).
void arc(const Surface& s, float cx, float cy, float r, float a1, float a2, Pixel color, float alpha, int mode,
         bool aa);

void fill_triangle(const Surface& s, int x1, int y1, int x2, int y2, int x3, int y3, Pixel color, float alpha,
                   int mode);
// Fills, row by row, everything between the leftmost and the rightmost edge crossing (exact for convex
// polygons; other point lists fill their row-wise hull). n >= 3 points.
void fill_convex_polygon(const Surface& s, const int* xs, const int* ys, int n, Pixel color, float alpha,
                         int mode);
// The outline of a rectangle from (x, y) to (x + w, y + h) with corners rounded by `radius` (limited to
// half the shorter side).
void round_rect(const Surface& s, float x, float y, float w, float h, int radius, Pixel color, float alpha,
                int mode, bool aa);

// A gradient over columns x .. x+w-1, rows y .. y+h-1: each channel (0..1 scale) starts at its start value
// and grows by its per-column and per-row delta; red, green, blue and alpha become the pixel's bytes and
// the alpha also the blend weight of that pixel.
struct Gradient {
    float r, g, b, a;
    float drdx, dgdx, dbdx, dadx;
    float drdy, dgdy, dbdy, dady;
};
void grad_rect(const Surface& s, int x, int y, int w, int h, const Gradient& gr, int mode);

// The pixel at (x, y); 0 outside the surface.
Pixel get_pixel(const Surface& s, int x, int y);
void put_pixel(const Surface& s, int x, int y, Pixel color, float alpha, int mode);

// Copies the source rectangle sx, sy, sw, sh (clipped to the source) onto dx, dy, dw, dh, scaled, with
// `flags` = mode | blit_filter | blit_source_alpha (blend.h). Source pixel centres map to destination
// pixel centres, so a blit at scale 1 on whole pixels copies pixel for pixel.
void scaled_blit(const Surface& dst, const Surface& src, int dx, int dy, int dw, int dh, float sx, float sy,
                 float sw, float sh, float alpha, int flags);
// The sampled source pixels of one scaled blit, kept so that the same blit of an unchanged source is a
// blend of kept rows. A memo serves only the exact call (source bitmap, its generation and size, both
// rectangles, the filter, the destination's size) that made it.
struct ScaledBlitMemo {
    static constexpr int64_t min_pixels = 16384;    // smaller blits sample as usual (cheap, keep nothing)
    static constexpr int64_t max_pixels = 1 << 22;  // larger ones too (the memory it would take)

    struct Key {
        const Pixel* bits;
        int width, height, span;
        uint64_t generation;
        int dst_width, dst_height;
        int dx, dy, dw, dh;
        uint32_t sx, sy, sw, sh;  // the float bits: equal bits sample equal positions
        bool filter;
        bool operator==(const Key&) const = default;
    };
    Key key{};
    bool kept = false;
    uint64_t last_use = 0;
    Bitmap samples;  // rows of the sampled pixels, each followed by a spare pixel (scratch, then a mark)
};

// A few memos; a blit that finds none of its own replaces the least recently used. At most
// `size` x max_pixels pixels are kept.
struct ScaledBlitMemos {
    static constexpr int size = 4;
    ScaledBlitMemo entries[size];
    uint64_t uses = 0;
};

// scaled_blit, drawn bit for bit the same, through `memos`: the source pixels it samples are kept there,
// and a later call with the same key blends them again without sampling. `src_generation` is the source
// bitmap's generation (0: unknown, nothing is kept); the caller must not draw into the source during the
// call. Unscaled copies, blits under min_pixels and over max_pixels are drawn directly.
void scaled_blit(const Surface& dst, const Surface& src, uint64_t src_generation, ScaledBlitMemos& memos, int dx,
                 int dy, int dw, int dh, float sx, float sy, float sw, float sh, float alpha, int flags);
// The same copy one pixel at a time, every position worked out afresh: what scaled_blit must match bit for
// bit (tests and benchmarks compare the two).
void scaled_blit_reference(const Surface& dst, const Surface& src, int dx, int dy, int dw, int dh, float sx,
                           float sy, float sw, float sh, float alpha, int flags);
// As scaled_blit, then turned by `angle` radians (clockwise on screen) about the destination rectangle's
// centre moved by (rot_x, rot_y); only points that come from inside the source rectangle are drawn.
void rotated_blit(const Surface& dst, const Surface& src, int dx, int dy, int dw, int dh, float sx, float sy,
                  float sw, float sh, float angle, float alpha, int flags, float rot_x, float rot_y);

// Blends the coverage mask (w x h bytes, `span` bytes a row) in one colour with its top left at (x, y).
void blend_mask(const Surface& s, int x, int y, const uint8_t* mask, int w, int h, int span, Pixel color,
                float alpha, int mode);

// The built-in 8 x 8 character `c` (printable ASCII; other bytes draw a box) with its top left at (x, y).
void draw_char(const Surface& s, int x, int y, unsigned char c, Pixel color, float alpha, int mode);

}  // namespace jsfx::raster
