// Fonts over fontconfig (finding a face by name) and FreeType (rendering glyphs).
#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstring>
#include <new>

namespace jsfx::platform {

namespace {

// Faces asked for by name that are rarely installed here, with the faces to try in their place (a close
// design first); fontconfig's own substitution handles the rest ("Arial" -> Liberation Sans).
struct Substitute {
    // One row of the table that find walks. The name in face is compared without regard to case,
    // and the names in instead are tried in the order written.
    const char* face;
    // Both slots must be filled: find hands each one to fontconfig without checking for null.
    const char* instead[2];
};
constexpr Substitute substitutes[] = {
    {"Futura", {"URW Gothic", "DejaVu Sans"}},
};

// Largest rendered size: larger requests draw at this size (a line still counts the requested height).
constexpr int max_pixel_height = 1024;

// One opened face at one pixel size. open must succeed before anything else is called, because the
// metrics and render read what it stored. render changes the face's transform and glyph slot, so
// even drawing alters shared state.
class FreeTypeFace final : public FontFace {
public:
    explicit FreeTypeFace(std::shared_ptr<const FontLibrary> library) : fonts_(std::move(library)) {}
    ~FreeTypeFace() override {
        // Faces go before the library: FT_Done_FreeType destroys the faces still open in it, which
        // would leave these pointers dangling. The null checks cover an open that stopped halfway.
        if (fallback_) FT_Done_Face(fallback_);
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }

    // The order matters: request_ is stored first because open_face and size_face read it, and the
    // metrics exist only once the face has been sized. On false the destructor releases whatever
    // was opened.
    bool open(const FontRequest& request) {
        if (FT_Init_FreeType(&library_) != 0) return false;
        request_ = request;
        const int magnitude = std::clamp(request.height < 0 ? -request.height : request.height, 1, max_pixel_height);
        height_ = magnitude;
        if (!open_face(request.face, face_, found_)) return false;
        // A style is imitated only where the chosen file lacks it, so a bold request answered by a
        // bold file is not thickened again.
        synth_bold_ = request.bold && !found_.bold;
        synth_italic_ = request.italic && !found_.italic;
        if (!size_face(face_, request.height < 0)) return false;
        const FT_Size_Metrics& m = face_->size->metrics;
        // FreeType metrics are in 1/64 pixel; adding 32 before the shift rounds to the nearest
        // pixel. 800 is 12.5 pixels and gives 832 >> 6 = 13.
        ascent_ = static_cast<int>((m.ascender + 32) >> 6);
        if (request.height >= 0) {
            // The cell is ascent + descent; keep the baseline inside it.
            ascent_ = std::clamp(ascent_, 0, height_);
        } else {
            // An em-height request does not fix the line height, so it comes from the face's own
            // line spacing.
            height_ = static_cast<int>((m.height + 32) >> 6);
        }
        // y_scale is a 16.16 factor from font units to 1/64 pixel, so the two divisions give
        // pixels per font unit. With a 2048-unit em at 16 pixels, y_scale is 32768 and scale is
        // 0.0078125; an underline position of -200 then becomes 1.56 and rounds to 2 rows below
        // the baseline.
        const double scale = static_cast<double>(m.y_scale) / 65536.0 / 64.0;
        underline_offset_ = std::max(1, static_cast<int>(-face_->underline_position * scale + 0.5));
        underline_thickness_ = std::max(1, static_cast<int>(face_->underline_thickness * scale + 0.5));
        return true;
    }

    int ascent() const override { return ascent_; }
    int line_height() const override { return height_; }
    int underline_offset() const override { return underline_offset_; }
    int underline_thickness() const override { return underline_thickness_; }
    std::string family() const override {
        try {
            return found_.family;
        } catch (const std::bad_alloc&) {
            return {};
        }
    }

    // Picks a face, loads the outline, applies the imitated styles, rasterizes, then copies the
    // bitmap into out. The copy is needed because the face's glyph slot is reused by the next
    // load.
    bool render(uint32_t codepoint, GlyphImage& out) override {
        FT_Face face = face_;
        FT_UInt index = FT_Get_Char_Index(face_, codepoint);
        bool synth_bold = synth_bold_, synth_italic = synth_italic_;
        // Index 0 means the face has no glyph for the code point. Spaces and control characters
        // never open the fallback. If the fallback has no glyph either, index stays 0 and the
        // chosen face draws its missing-glyph shape.
        if (index == 0 && codepoint > 32) {
            if (FT_Face other = fallback(); other) {
                const FT_UInt other_index = FT_Get_Char_Index(other, codepoint);
                if (other_index) {
                    // Glyph indices are private to a face, so face and index must change together.
                    face = other, index = other_index;
                    synth_bold = request_.bold, synth_italic = request_.italic;
                }
            }
        }
        // The matrix is 16.16: 0x3800 is 0.21875, so a point 16 pixels above the baseline moves
        // 3.5 pixels to the right. The transform stays on the face until replaced, so it is set
        // for each glyph, even when there is no slant.
        FT_Matrix shear{0x10000, synth_italic ? 0x3800 : 0, 0, 0x10000};
        FT_Set_Transform(face, &shear, nullptr);
        const FT_Int32 load = FT_LOAD_DEFAULT | (request_.monochrome ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
        if (FT_Load_Glyph(face, index, load) != 0) return false;
        FT_GlyphSlot slot = face->glyph;
        // Thickening works on the outline, so it must come after loading and before rendering. The
        // strength is in 1/64 pixel: half a pixel up to 16 pixels per em, one pixel at 32.
        if (synth_bold && slot->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_Embolden(&slot->outline, std::max<FT_Pos>(32, face->size->metrics.y_ppem * 2));
        if (FT_Render_Glyph(slot, request_.monochrome ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;
        const FT_Bitmap& bm = slot->bitmap;
        try {
            out.width = static_cast<int>(bm.width);
            out.height = static_cast<int>(bm.rows);
            out.left = slot->bitmap_left;
            out.top = slot->bitmap_top;
            // Rounded to whole pixels; imitated bold adds one to make room for the thicker
            // strokes.
            out.advance = static_cast<int>((slot->advance.x + 32) >> 6) + (synth_bold ? 1 : 0);
            out.coverage.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (int y = 0; y < out.height; ++y) {
            // pitch is the byte distance between rows and can exceed the width because of padding,
            // so rows are not found by multiplying by width.
            const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
            uint8_t* dst = out.coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width);
            // A monochrome bitmap packs eight pixels per byte, leftmost in the high bit: x = 10
            // reads byte 1 with mask 0x20. Otherwise each byte is already the coverage.
            for (int x = 0; x < out.width; ++x)
                dst[x] = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0) : row[x];
        }
        return true;
    }

private:
    // Takes bold and italic from request_, so the fallback face is looked up in the same style. On
    // success the caller owns face.
    bool open_face(const std::string& name, FT_Face& face, FontFile& found) {
        if (!fonts_->find(name, request_.bold, request_.italic, found)) return false;
        return FT_New_Face(library_, found.path.c_str(), found.index, &face) == 0;
    }

    bool size_face(FT_Face face, bool em_size) {
        FT_Size_RequestRec size{};
        // The cell request scales ascender minus descender to the height; the nominal one scales
        // the em square. With ascender 1900, descender -500 and a 2048-unit em, a cell of 24
        // pixels gives an em of 20.48 pixels.
        size.type = em_size ? FT_SIZE_REQUEST_TYPE_NOMINAL : FT_SIZE_REQUEST_TYPE_REAL_DIM;
        // The size is in 1/64 pixel, so 24 pixels become 1536. The width and resolutions left at
        // zero mean the same scale across and no conversion from points.
        size.height = static_cast<FT_Long>(std::clamp(request_.height < 0 ? -request_.height : request_.height, 1, max_pixel_height)) * 64;
        return FT_Request_Size(face, &size) == 0;
    }

    // The face for code points the chosen one lacks: opened on first need.
    FT_Face fallback() {
        // Failure is remembered as well as success, so text full of missing glyphs does not repeat
        // the font search for each one.
        if (fallback_ || fallback_failed_) return fallback_;
        FontFile found;
        if (!open_face("DejaVu Sans", fallback_, found) || !size_face(fallback_, request_.height < 0)) {
            // A face that opened but could not be sized is released here and nulled, so the
            // destructor does not release it again.
            if (fallback_) FT_Done_Face(fallback_);
            fallback_ = nullptr;
            fallback_failed_ = true;
        }
        return fallback_;
    }

    std::shared_ptr<const FontLibrary> fonts_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    FT_Face fallback_ = nullptr;
    bool fallback_failed_ = false;
    FontRequest request_;
    FontFile found_;
    bool synth_bold_ = false;
    bool synth_italic_ = false;
    int height_ = 1;
    int ascent_ = 0;
    int underline_offset_ = 1;
    int underline_thickness_ = 1;
};

}  // namespace

std::shared_ptr<FontLibrary> FontLibrary::create() {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return nullptr;
    try {
        std::shared_ptr<FontLibrary> library(new FontLibrary());
        // The configuration is attached only after the shared_ptr exists. If allocating its
        // control block fails, the library is deleted with config_ still null, and the handler
        // below destroys the configuration exactly once.
        library->config_ = config;
        return library;
    } catch (const std::bad_alloc&) {
        FcConfigDestroy(config);
        return nullptr;
    }
}

FontLibrary::~FontLibrary() {
    if (config_) FcConfigDestroy(static_cast<FcConfig*>(config_));
}

bool FontLibrary::find(const std::string& face, bool bold, bool italic, FontFile& found) const {
    FcConfig* config = static_cast<FcConfig*>(config_);
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    const char* first = face.empty() ? "sans-serif" : face.c_str();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(first));
    // Substitutes are added behind the requested name, and fontconfig prefers earlier families:
    // "futura" asks for futura, URW Gothic, DejaVu Sans in that order.
    for (const Substitute& s : substitutes)
        if (strcasecmp(s.face, first) == 0)
            for (const char* other : s.instead)
                FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(other));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitution steps must run before FcFontMatch, which expects a pattern completed with
    // the configuration's rules and the defaults.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    // The strings fetched from match belong to it, so they are copied into found before match is
    // destroyed.
    bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (ok) {
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_INDEX, 0, &found.index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        // Demibold already counts as bold, which keeps open from thickening such a file further.
        found.bold = weight >= FC_WEIGHT_DEMIBOLD;
        found.italic = slant != FC_SLANT_ROMAN;
        try {
            found.path = reinterpret_cast<const char*>(file);
            if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
                found.family = reinterpret_cast<const char*>(family);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    FcPatternDestroy(match);
    return ok;
}

std::unique_ptr<FontFace> FontFace::open(std::shared_ptr<const FontLibrary> library, const FontRequest& request) {
    if (!library) return nullptr;
    try {
        auto face = std::make_unique<FreeTypeFace>(std::move(library));
        if (!face->open(request)) return nullptr;
        return face;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace jsfx::platform
