/*
 * Turns UTF-8 text into one line of blended glyphs, or into its size. draw_text measures the line,
 * places it in the box by the text flags, then runs draw_glyphs once for each effect pass and once
 * for the text itself. Measuring and drawing step through the bytes with next_codepoint and skip
 * the same characters, so the width used for alignment matches what is drawn. Face, colour, blend
 * mode and alpha are kept between calls and must be set before drawing.
 */
#include "runtime/gfx/text/cached_font.h"

#include <algorithm>
#include <new>

#include "runtime/gfx/raster/raster.h"

namespace jsfx {

// Needs i < length on entry and moves i forward on every path, so callers' loops end. The lead
// byte gives the number of continuation bytes, each adding six bits: C3 A9 starts with 3 and
// becomes 3 * 64 + 0x29 = 0xE9.
uint32_t next_codepoint(const char* text, int length, int& i) {
    const auto byte = [&](int k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t b0 = byte(i);
    int extra;
    uint32_t cp;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1Fu;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0Fu;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07u;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + extra >= length) {  // the sequence is cut off
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const uint8_t b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the byte that broke the sequence is read afresh
            // as a possible start.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    i += extra + 1;
    // The smallest value that needs each length; anything below it is an overlong form, such as C0
    // 80 for zero. These and surrogates are rejected after i has passed the whole sequence.
    static constexpr uint32_t smallest[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < smallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

void CachedFont::set_face(std::shared_ptr<GlyphFace> face, uint32_t flags, bool underline) {
    face_ = std::move(face);
    flags_ = flags;
    underline_ = underline;
}

void CachedFont::set_face(std::unique_ptr<platform::FontFace> face, uint32_t flags, bool underline) {
    std::shared_ptr<GlyphFace> own;
    if (face) {
        try {
            own = std::make_shared<GlyphFace>(std::move(face));
        } catch (const std::bad_alloc&) {
            // Left without a face: text in it draws nothing, as with a face that could not be opened.
        }
    }
    set_face(std::move(own), flags, underline);
}

int CachedFont::measure(const char* text, int length) {
    int width = 0;
    for (int i = 0; i < length;) {
        const uint32_t cp = next_codepoint(text, length, i);
        if (cp < 32) continue;
        if (const GlyphFace::Glyph* g = glyph(cp); g && g->ok) width += g->image.advance;
    }
    return width;
}

void CachedFont::draw_glyphs(const raster::Surface& s, const char* text, int length, int x, int baseline,
                             raster::Pixel color) {
    for (int i = 0; i < length;) {
        const uint32_t cp = next_codepoint(text, length, i);
        if (cp < 32) continue;
        const GlyphFace::Glyph* g = glyph(cp);
        if (!g || !g->ok) continue;
        const platform::GlyphImage& im = g->image;
        if (!im.coverage.empty())
            raster::blend_mask(s, x + im.left, baseline - im.top, im.coverage.data(), im.width, im.height, im.width,
                               color, alpha_, mode_);
        // The pen moves even when the glyph has no pixels, as a blank may.
        x += im.advance;
    }
}

int CachedFont::draw_text(const raster::Surface& target, const char* text, int length, TextRect& box, unsigned flags) {
    if (!face_) return 0;
    const int height = face_->face().line_height();
    const int width = measure(text, length);
    if (flags & text_flag::calc_rect) {
        box.right = box.left + width;
        box.bottom = box.top + height;
        return height;
    }
    // When flags conflict, right wins over center and bottom over vcenter. Text wider than the box
    // gets a negative offset when centred: 120 in a box of 100 starts 10 pixels to its left.
    int x = box.left, y = box.top;
    if (flags & text_flag::right)
        x = box.right - width;
    else if (flags & text_flag::center)
        x = box.left + (box.right - box.left - width) / 2;
    if (flags & text_flag::bottom)
        y = box.bottom - height;
    else if (flags & text_flag::vcenter)
        y = box.top + (box.bottom - box.top - height) / 2;

    // Clipping draws into a view of the box; positions stay in target pixels through the offset.
    raster::Surface s = target;
    int ox = 0, oy = 0;
    if (!(flags & text_flag::no_clip)) {
        s = raster::sub_surface(target, box.left, box.top, box.right - box.left, box.bottom - box.top);
        // The height is still returned when nothing is visible, because callers use it to step to
        // the next line.
        if (s.empty()) return height;
        // The view cannot begin left of or above the target, hence the clamp: a box at -5 has
        // offset 0 and its text starts at -5 in the view, while a box at 20 has offset 20 and
        // starts at 0.
        ox = std::max(box.left, 0), oy = std::max(box.top, 0);
    }
    const int baseline = y - oy + face_->face().ascent();
    const int left = x - ox;
    // Eight copies, each shifted by one pixel and keeping only the colour's top byte, form the
    // outline. They and the shadow must come before the coloured pass, which would otherwise be
    // covered.
    if (flags_ & font_flag::outline)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy) draw_glyphs(s, text, length, left + dx, baseline + dy, color_ & 0xFF000000u);
    if (flags_ & font_flag::shadow) draw_glyphs(s, text, length, left + 1, baseline + 1, color_ & 0xFF000000u);
    draw_glyphs(s, text, length, left, baseline, color_);
    if (underline_)
        raster::fill_rect(s, left, baseline + face_->face().underline_offset(), width, face_->face().underline_thickness(), color_,
                          alpha_, mode_);
    return height;
}

}  // namespace jsfx
