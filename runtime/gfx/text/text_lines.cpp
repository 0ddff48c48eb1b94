/*
 * Draws or measures text of several lines, with a cached font when it has a face and otherwise
 * with the built-in 8 by 8 characters. Both paths share one contract: given size_out they only
 * fill in the size and return the width, and otherwise they draw, report the top of the last line
 * through y_out and return an x position. The cached path splits the text and hands over one line
 * at a time, while the built-in path walks it twice, first to measure and then to draw.
 */
#include "runtime/gfx/text/text_lines.h"

#include <algorithm>
#include <cmath>

#include "runtime/gfx/raster/raster.h"

namespace jsfx {

namespace {

constexpr unsigned measure_flags = text_flag::calc_rect | text_flag::no_prefix | text_flag::single_line;

// The next line of text from `pos`: its start and length; pos moves past its '\n'.
bool next_line(const char* text, int length, int& pos, int& start, int& count) {
    // Testing pos > length rather than >= lets text that ends in '\n' yield one more, empty line:
    // "a\n" gives "a" and then a line of count 0.
    if (pos > length) return false;
    start = pos;
    while (pos < length && text[pos] != '\n') ++pos;
    count = pos - start;
    ++pos;  // past the '\n' (or past the end)
    return true;
}

double cached_font_lines(const raster::Surface& target, TextRect box, CachedFont& font, const char* text, int length,
                         raster::Pixel color, float alpha, int mode, unsigned flags, double* y_out, TextSize* size_out) {
    font.set_text_color(color);
    font.set_combine_mode(mode, alpha);
    int pos = 0, start = 0, count = 0;
    if (size_out) {
        int width = 0, height = 0;
        while (next_line(text, length, pos, start, count)) {
            TextRect r{0, 0, 0, 0};
            // draw_text only measures with these flags, so the target stays untouched. Each r
            // starts at 0, which makes r.right the line's width.
            height += font.draw_text(target, text + start, count, r, measure_flags);
            width = std::max(width, r.right);
        }
        size_out->width = width;
        size_out->height = height;
        return width;
    }
    flags |= text_flag::single_line | text_flag::no_prefix;
    double end_x = box.left;
    while (next_line(text, length, pos, start, count)) {
        // Measured separately because the drawing call answers only the height.
        TextRect r{box.left, box.top, 0, 0};
        font.draw_text(target, text + start, count, r, measure_flags);
        end_x = r.right;
        if (y_out) *y_out = box.top;
        // The box's top moves down by each line's height, so the next line lands below; box is a
        // copy and the caller's stays as it was.
        box.top += font.draw_text(target, text + start, count, box, flags);
    }
    return end_x;
}

struct Walk {
    int end_x = 0;      // x after the last character
    int last_y = 0;     // top of the last line
    int width = 0;      // largest x just after a drawn character
    int height = 8;     // bottom of the line of the last drawn character
};

// Walks the text in the built-in font from (x, y), drawing into `s` when given.
Walk walk_8x8(const raster::Surface* s, const char* text, int length, int x, int y, raster::Pixel color, float alpha,
              int mode) {
    // The same walk serves measuring and drawing, so both agree on every position.
    Walk w;
    const int line_start = x, top = y;
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            x = line_start, y += 8;
        } else if (c == '\r') {
            x = line_start;
        } else if (c == '\t') {
            // A tab is a fixed step of five characters, not a jump to the next tab stop.
            x += 40;
        } else if (c == ' ') {
            x += 8;
        } else {
            if (s) raster::draw_char(*s, x, y, c, color, alpha, mode);
            x += 8;
            // Width and height grow only on drawn characters, so trailing blanks and newlines do
            // not count: "ab " has width 16 but leaves x at 24, and "a\n" has height 8.
            w.width = std::max(w.width, x - line_start);
            w.height = y - top + 8;
        }
    }
    w.end_x = x;
    w.last_y = y;
    return w;
}

double builtin_font_lines(const raster::Surface& target, TextRect box, const char* text, int length, raster::Pixel color,
                          float alpha, int mode, unsigned flags, double* y_out, TextSize* size_out) {
    const Walk measured = walk_8x8(nullptr, text, length, 0, 0, color, alpha, mode);
    if (size_out) {
        size_out->width = measured.width;
        size_out->height = measured.height;
        return measured.width;
    }
    raster::Surface s = target;
    int ox = 0, oy = 0;  // the drawing surface's origin in target pixels
    // Clipping applies only when no flag from 0x100 upwards is set. An empty box then draws
    // nothing and leaves y_out unwritten.
    if (flags <= 255) {
        if (box.left >= box.right || box.top >= box.bottom) return 0.0;
        ox = std::max(box.left, 0), oy = std::max(box.top, 0);
        s = raster::sub_surface(target, box.left, box.top, box.right - box.left, box.bottom - box.top);
    }
    int x = box.left, y = box.top;
    // The text is aligned as one block by its widest line, so lines are not centred one by one. A
    // width of 24 in a box of 100 starts at 50 - 12 = 38.
    const int box_w = box.right - box.left, box_h = box.bottom - box.top;
    if (flags & text_flag::right)
        x += box_w - measured.width;
    else if (flags & text_flag::center)
        x += box_w / 2 - measured.width / 2;
    if (flags & text_flag::bottom)
        y += box_h - measured.height;
    else if (flags & text_flag::vcenter)
        y += box_h / 2 - measured.height / 2;
    // Positions go into the view by subtracting its origin, and the results are shifted back into
    // target pixels.
    const Walk drawn = walk_8x8(&s, text, length, x - ox, y - oy, color, alpha, mode);
    if (y_out) *y_out = drawn.last_y + oy;
    return drawn.end_x + ox;
}

}  // namespace

double draw_text_lines(const raster::Surface& target, TextRect box, CachedFont* font, const char* text, int length,
                       raster::Pixel color, float alpha, int mode, unsigned flags, double* y_out, TextSize* size_out) {
    // With no text, neither y_out nor size_out is written, so callers must set them beforehand.
    if (!text || length <= 0) return box.left;
    if (font && font->has_face())
        return cached_font_lines(target, box, *font, text, length, color, alpha, mode, flags, y_out, size_out);
    return builtin_font_lines(target, box, text, length, color, alpha, mode, flags, y_out, size_out);
}

}  // namespace jsfx
