// Platform fonts: a face found by name (with substitution) and rendered glyph by glyph.
//
// Invariants:
// - A FontLibrary owns a private fontconfig configuration (the font list); its faces share it and keep
//   it alive. A FontFace owns its FreeType library instance and faces. Nothing is process-wide, so
//   the faces of different drawing contexts never meet; each is used by one thread at a time.
// - Pixel sizes are cell heights: ascent + descent of the face equals the requested height.
// - No function throws; failures answer null or false.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jsfx::platform {

struct FontRequest {
    std::string face;      // family name; "" asks for the default sans face
    int height = 10;       // cell height in pixels (negative: the em height, as a character size)
    bool bold = false;
    bool italic = false;
    bool monochrome = false;  // no smoothing: coverage 0 or 255
};

// One rendered glyph: an 8-bit coverage image placed relative to the pen on the baseline.
struct GlyphImage {
    int width = 0;
    int height = 0;
    int left = 0;     // columns from the pen to the image's left edge
    int top = 0;      // rows from the baseline up to the image's top edge
    int advance = 0;  // pixels the pen moves after the glyph
    std::vector<uint8_t> coverage;  // width x height, rows top to bottom
};

// A font file that fontconfig chose for a request.
struct FontFile {
    std::string path;
    int index = 0;
    bool bold = false;    // the file's own weight is bold (or heavier)
    bool italic = false;  // the file's own style is slanted
    std::string family;
};

class FontLibrary {
public:
    // Loads the font list. Null when fontconfig cannot be set up.
    static std::shared_ptr<FontLibrary> create();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The best file for the family (with substitution: "Arial" -> a metric-compatible face, "Futura" -> a
    // geometric sans, anything unknown -> the default sans face). False only when none exists.
    bool find(const std::string& family, bool bold, bool italic, FontFile& out) const;

private:
    FontLibrary() = default;
    void* config_ = nullptr;  // FcConfig
};

class FontFace {
public:
    // The face that best matches the request: the family itself, a metric-compatible or similar
    // substitute, else the default sans face. Null only when no font file can be opened at all.
    static std::unique_ptr<FontFace> open(std::shared_ptr<const FontLibrary> library, const FontRequest& request);
    virtual ~FontFace() = default;

    // Pixels from the top of a line to its baseline, and the line height (the requested height).
    virtual int ascent() const = 0;
    virtual int line_height() const = 0;
    // Underline: rows below the baseline and thickness, both at least 1.
    virtual int underline_offset() const = 0;
    virtual int underline_thickness() const = 0;
    // Renders the glyph of a Unicode code point (from a fallback face when this one lacks it; a box or
    // nothing when no face has it). False only when rendering failed.
    virtual bool render(uint32_t codepoint, GlyphImage& out) = 0;
    // The family name of the face that was found (for diagnostics and tests).
    virtual std::string family() const = 0;
};

}  // namespace jsfx::platform
