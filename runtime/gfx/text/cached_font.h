// jsfx::CachedFont: a platform font face with its glyph cache (a GlyphFace, possibly shared with other
// slots), measured and drawn one line at a time with the slot's effects.
//
// Invariants:
// - Glyphs are rendered once per code point and kept with the face; after warm-up, measuring and drawing
//   make no font-library call and allocate nothing.
// - Control characters (below U+0020) have no width and draw nothing; bytes that are not UTF-8 draw as
//   U+FFFD.
// - No function throws: a glyph that cannot be rendered or cached is left out.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/fonts.h"
#include "runtime/gfx/text/font_store.h"
#include "runtime/gfx/raster/bitmap.h"

namespace jsfx {

// A box of text in target pixels: right and bottom exclusive.
struct TextRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Text flags of CachedFont::draw_text.
namespace text_flag {
constexpr unsigned center = 0x1;       // centre horizontally in the box
constexpr unsigned right = 0x2;        // right-align in the box
constexpr unsigned vcenter = 0x4;      // centre vertically
constexpr unsigned bottom = 0x8;       // bottom-align
constexpr unsigned single_line = 0x20;
constexpr unsigned no_clip = 0x100;    // draw outside the box too
constexpr unsigned calc_rect = 0x400;  // measure only: the box's right and bottom receive the size
constexpr unsigned no_prefix = 0x800;  // '&' is an ordinary character (always so here)
}  // namespace text_flag

// Font effect flags of a font slot (the letters of gfx_setfont).
namespace font_flag {
constexpr uint32_t vertical = 0x1;
constexpr uint32_t bottom_up = 0x2;
constexpr uint32_t blur = 0x10;
constexpr uint32_t invert = 0x20;
constexpr uint32_t monochrome = 0x40;
constexpr uint32_t shadow = 0x80;
constexpr uint32_t outline = 0x100;
constexpr uint32_t owns_face = 0x200;
}  // namespace font_flag

class CachedFont {
public:
    CachedFont() = default;
    CachedFont(const CachedFont&) = delete;
    CachedFont& operator=(const CachedFont&) = delete;

    // Takes the face with its glyphs (null: none) and the effect flags.
    void set_face(std::shared_ptr<GlyphFace> face, uint32_t flags, bool underline);
    // Takes a face of its own (null: none), with glyphs of its own.
    void set_face(std::unique_ptr<platform::FontFace> face, uint32_t flags, bool underline);
    bool has_face() const { return face_ != nullptr; }
    int line_height() const { return face_ ? face_->face().line_height() : 0; }
    const platform::FontFace* face() const { return face_ ? &face_->face() : nullptr; }

    void set_text_color(raster::Pixel color) { color_ = color; }
    void set_combine_mode(int mode, float alpha) { mode_ = mode, alpha_ = alpha; }

    // The width of `length` bytes of UTF-8 text on one line.
    int measure(const char* text, int length);
    // One line of text in the box with the text flags: with calc_rect, the box's right and bottom become
    // left + width and top + height and nothing is drawn; otherwise the line is drawn (aligned in the
    // box, clipped to it unless no_clip). Answers the line height.
    int draw_text(const raster::Surface& target, const char* text, int length, TextRect& box, unsigned flags);

    // Glyphs rendered so far (for tests of the cache).
    std::size_t cached_glyphs() const { return face_ ? face_->glyph_count() : 0; }

private:
    const GlyphFace::Glyph* glyph(uint32_t codepoint) { return face_ ? face_->glyph(codepoint) : nullptr; }
    void draw_glyphs(const raster::Surface& s, const char* text, int length, int x, int baseline, raster::Pixel color);

    std::shared_ptr<GlyphFace> face_;
    uint32_t flags_ = 0;
    bool underline_ = false;
    raster::Pixel color_ = 0xFFFFFFFF;
    int mode_ = 0;
    float alpha_ = 1.0f;
};

// The next code point of UTF-8 text at text[i] (i advanced past it); U+FFFD for a malformed sequence.
uint32_t next_codepoint(const char* text, int length, int& i);

}  // namespace jsfx
