/*
 * Keeps opened faces and their rendered glyphs for reuse. face_for looks for an equal request,
 * opens a face on a miss and replaces the least recently used entry when full; the returned face
 * then fills its own glyph table as glyph is called.
 */
#include "runtime/gfx/text/font_store.h"

#include <algorithm>
#include <new>

namespace jsfx {

const GlyphFace::Glyph* GlyphFace::glyph(uint32_t cp) {
    // These pointers into glyphs_ stay valid because an unordered_map does not move its elements
    // when it grows.
    if (cp < 128 && ascii_[cp]) return ascii_[cp];
    if (const auto it = glyphs_.find(cp); it != glyphs_.end()) return &it->second;
    try {
        Glyph& g = glyphs_[cp];
        g.ok = face_->render(cp, g.image);
        if (cp < 128) ascii_[cp] = &g;
        return &g;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

bool same_request(const platform::FontRequest& a, const platform::FontRequest& b) {
    return a.height == b.height && a.bold == b.bold && a.italic == b.italic && a.monochrome == b.monochrome &&
           a.face == b.face;
}

}  // namespace

std::shared_ptr<GlyphFace> FontStore::face_for(const std::shared_ptr<const platform::FontLibrary>& library,
                                               const platform::FontRequest& request) {
    for (Entry& e : entries_)
        if (same_request(e.request, request)) {
            // The counter rises with each use, so the smallest last_use marks the entry to
            // replace.
            e.last_use = ++clock_;
            return e.face;
        }
    std::unique_ptr<platform::FontFace> opened = platform::FontFace::open(library, request);
    // Failures are not remembered; the same request tries to open the face again.
    if (!opened) return nullptr;
    std::shared_ptr<GlyphFace> face;
    try {
        face = std::make_shared<GlyphFace>(std::move(opened));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    try {
        if (entries_.size() < capacity) {
            entries_.push_back(Entry{request, face, ++clock_});
        } else {
            Entry& oldest = *std::min_element(entries_.begin(), entries_.end(),
                                              [](const Entry& a, const Entry& b) { return a.last_use < b.last_use; });
            oldest = Entry{request, face, ++clock_};
        }
    } catch (const std::bad_alloc&) {
        // Not kept: the slot still gets its face, the next request opens it again.
    }
    return face;
}

}  // namespace jsfx
