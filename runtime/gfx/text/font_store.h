// jsfx::GlyphFace and jsfx::FontStore: the platform faces a drawing context has built, each with the
// glyphs rendered from it, kept by request so that a font slot that goes back to a face and size it had
// before finds them ready instead of opening the face again.
//
// Invariants:
// - A GlyphFace renders each code point once and keeps it as long as it lives; after warm-up, looking a
//   glyph up makes no font-library call and allocates nothing.
// - A FontStore keeps at most `capacity` faces and lets the least recently used one go first; a face that
//   a font slot still uses lives on through the slot's hold.
// - The glyphs depend only on the request (face name, height, bold, italic, monochrome), so faces are
//   shared by every slot that asks for the same request, whatever its effect flags.
// - Only the drawing context's thread uses them; nothing throws (a face that cannot be kept is just not
//   kept).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/fonts.h"

namespace jsfx {

class GlyphFace {
public:
    struct Glyph {
        platform::GlyphImage image;
        bool ok = false;  // rendered; a glyph that failed to render is kept as failed
    };

    explicit GlyphFace(std::unique_ptr<platform::FontFace> face) : face_(std::move(face)) {}
    GlyphFace(const GlyphFace&) = delete;
    GlyphFace& operator=(const GlyphFace&) = delete;

    const platform::FontFace& face() const { return *face_; }
    // The glyph of a code point, rendered on first use; null when it could not be stored.
    const Glyph* glyph(uint32_t codepoint);
    std::size_t glyph_count() const { return glyphs_.size(); }

private:
    std::unique_ptr<platform::FontFace> face_;  // never null
    std::unordered_map<uint32_t, Glyph> glyphs_;
    std::array<const Glyph*, 128> ascii_{};
};

class FontStore {
public:
    static constexpr std::size_t capacity = 16;

    // The face built for this request before, or a newly opened one (null when none can be opened).
    std::shared_ptr<GlyphFace> face_for(const std::shared_ptr<const platform::FontLibrary>& library,
                                        const platform::FontRequest& request);
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        platform::FontRequest request;
        std::shared_ptr<GlyphFace> face;
        uint64_t last_use = 0;
    };
    std::vector<Entry> entries_;
    uint64_t clock_ = 0;
};

}  // namespace jsfx
