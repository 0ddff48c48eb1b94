// Font slots and the text built-ins: gfx_setfont, gfx_measurestr, gfx_drawstr, gfx_drawnumber.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>
#include <string>

#include "platform/fonts.h"
#include "runtime/gfx/convert.h"
#include "runtime/int_conversions.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/gfx/gfx_context.h"
#include "runtime/gfx/gfx_state.h"
#include "runtime/gfx/text/cached_font.h"
#include "runtime/gfx/text/text_lines.h"

namespace jsfx {

namespace {

// These three bits stay within this file: bold and italic go into the font request, underline is
// its own argument of set_face, and rebuild_font masks all three out of the effect flags.
constexpr uint32_t flag_bold = 0x1000000, flag_italic = 0x2000000, flag_underline = 0x4000000;
constexpr std::size_t max_face_length = 127;
constexpr int kind_drawstr = 8, kind_drawnumber = 9;

// The font flags of a flags argument: its bytes, lowest first, are letters (case ignored).
uint32_t font_flags_of(double v) {
    if (!(v > 0.0) || v >= 4294967295.0) return 0;  // 0, negatives, NaN; all-ones bytes match no letter
    // The check above keeps this cast in range and any fraction is dropped. For example 0x4249
    // (16969) yields 0x49 'I' first and then 0x42 'B', so the result is italic and bold.
    uint32_t bits = static_cast<uint32_t>(v), flags = 0;
    for (int i = 0; i < 4; ++i, bits >>= 8) {
        switch (std::toupper(static_cast<int>(bits & 0xFF))) {
            case 'B': flags |= flag_bold; break;
            case 'I': flags |= flag_italic; break;
            case 'U': flags |= flag_underline; break;
            case 'Z': flags |= font_flag::vertical; break;
            case 'Y': flags |= font_flag::vertical | font_flag::bottom_up; break;
            case 'R': flags |= font_flag::blur; break;
            case 'V': flags |= font_flag::invert; break;
            case 'M': flags |= font_flag::monochrome; break;
            case 'S': flags |= font_flag::shadow; break;
            case 'O': flags |= font_flag::outline; break;
            default: break;
        }
    }
    return flags;
}

// Selects the built-in font, whose lines are 8 pixels high. It answers 1, so a call without
// arguments or with an index outside the slots counts as success.
double font_off(Program& p, GfxContext& g) {
    g.font_index = -1;
    p.gfx_texth = 8;
    return 1.0;
}

// Builds the slot's platform face; false when none could be made.
bool rebuild_font(GfxContext& g, FontSlot& slot) {
    if (!g.font_library) g.font_library = platform::FontLibrary::create();
    // The CachedFont object is kept across redefinitions of the slot; only its face is replaced.
    if (!slot.font) {
        slot.font.reset(new (std::nothrow) CachedFont());
        if (!slot.font) return false;
    }
    platform::FontRequest request;
    try {
        request.face = slot.face;
    } catch (const std::bad_alloc&) {
        return false;
    }
    request.height = slot.size;
    request.bold = slot.flags & flag_bold;
    request.italic = slot.flags & flag_italic;
    request.monochrome = slot.flags & font_flag::monochrome;
    std::shared_ptr<GlyphFace> face = g.font_store.face_for(g.font_library, request);
    if (!face) {
        // Puts an empty face in place of the old one, so a failed redefinition does not go on
        // drawing with the previous font.
        slot.font->set_face(std::shared_ptr<GlyphFace>{}, 0, false);
        return false;
    }
    const uint32_t effects = (slot.flags & ~(flag_bold | flag_italic | flag_underline)) | font_flag::owns_face;
    slot.font->set_face(std::move(face), effects, slot.flags & flag_underline);
    return true;
}

}  // namespace

// With one argument this only selects a slot; with two or more it first defines the slot,
// rebuilding it just when face, size or flags differ. Repeating the same definition therefore
// costs a comparison, not a new face.
double GfxContext::set_font(Program& p, int n, double* const* a) {
    if (n < 1) return font_off(p, *this);
    // Scripts count slots from 1: argument 1 is slot 0, and argument 0 becomes -1, which turns the
    // font off.
    const int32_t index = gfxconv::floor_coord(arg(n, a, 0)) - 1;
    if (index < 0 || index >= font_count) return font_off(p, *this);
    FontSlot& slot = fonts[static_cast<std::size_t>(index)];
    if (n >= 2) {
        const int32_t size = n >= 3 ? args::to_int32(arg(n, a, 2)) : 10;
        const std::string* named = p.read_string(arg(n, a, 1));
        std::string face;
        try {
            // The name is cut before the comparison below, so a name longer than 127 bytes still
            // matches its stored form on the next call.
            face = named && !named->empty() ? named->substr(0, max_face_length) : std::string("Arial");
        } catch (const std::bad_alloc&) {
            return 0.0;
        }
        const uint32_t flags = n >= 4 ? font_flags_of(arg(n, a, 3)) : 0;
        if (face != slot.face || size != slot.size || flags != slot.flags) {
            if (cache.recording) go_live(p, "font defined", true);
            ++cache.font_generation;
            slot.face.swap(face);
            slot.size = size;
            slot.flags = flags;
            // Height 0 marks a slot whose face could not be made, which is why a good slot gets at
            // least 1. The failed definition stays stored, so repeating it does not try again.
            slot.height = rebuild_font(*this, slot) ? std::max(size, 1) : 0;
        }
    }
    if (!slot.font) return font_off(p, *this);
    // Leaves before font_index and gfx_texth are set, so the font selected earlier stays in use.
    if (slot.height == 0) return 0.0;
    font_index = index;
    p.gfx_texth = slot.height;
    return 1.0;
}

// Splits off the string argument and passes the others on, so `b` and `count` in draw_text start
// after it. A value that names no string is drawn or measured as the literal "<bad string>".
void GfxContext::text_builtin(Program& p, double* const* a, int n, int mode) {
    if (n < 1) return;
    static const std::string bad_string = "<bad string>";
    const std::string* text = p.read_string(arg(n, a, 0));
    draw_text(p, text ? *text : bad_string, a + 1, n - 1, mode);
}

void GfxContext::draw_text(Program& p, const std::string& text, double* const* b, int count, int mode) {
    raster::Bitmap* target = resolve_dest(true, p.gfx_dest);
    // Empty text ends here in every mode: the pen does not move, and a measuring call leaves its
    // width and height variables as they were.
    if (!target || text.empty()) return;
    const int length = static_cast<int>(std::min<std::size_t>(text.size(), INT32_MAX));
    // Mode 2 measures into the two script variables and returns before the flush and mark_drawn,
    // since no pixel changes.
    if (mode == 2) {
        if (count != 2 || !b[0] || !b[1]) return;
        TextSize size;
        draw_text_lines(target->surface(), TextRect{}, current_font(), text.data(), length, 0, 1.0f, 0, 0, nullptr,
                        &size);
        *b[0] = size.width;
        *b[1] = size.height;
        return;
    }
    flush_hq_batch();
    // Right and bottom are 0 until the script gives them, so no_clip has to hold for calls without
    // a box.
    TextRect box{gfxconv::floor_coord(p.gfx_x), gfxconv::floor_coord(p.gfx_y), 0, 0};
    unsigned flags = text_flag::no_clip;
    if (count >= 3) {
        // The mask keeps alignment bits 1, 2, 4, 8 and bit 256. The result replaces the no_clip
        // default, so a call with a box is clipped unless the script passes 256 itself.
        flags = static_cast<unsigned>(args::to_int32(arg(count, b, 0))) & 0x10Fu;
        box.right = gfxconv::trunc_coord(arg(count, b, 1));
        box.bottom = gfxconv::trunc_coord(arg(count, b, 2));
    }
    mark_drawn(target, p);
    // The box already holds the start position, so gfx_x and gfx_y can be overwritten here; the
    // next call continues where this text ended.
    p.gfx_x = draw_text_lines(target->surface(), box, current_font(), text.data(), length, gfx_color(p),
                              to_float(p.gfx_a), gfx_blend_mode(p), flags, &p.gfx_y, nullptr);
}

namespace builtins {

double gfx_setfont(Program& p, int n, double* const* a) {
    if (!p.gfx) return 0.0;
    trace_gfx_call("gfx_setfont", n, a, p);
    return p.gfx->set_font(p, n, a);
}

double gfx_measurestr(Program& p, double* str, double* w, double* h) {
    const double result = str ? *str : 0.0;
    if (!p.gfx || !str) return result;
    // Null `w` or `h` pointers are passed along as they are; draw_text tests both before it
    // measures.
    double* args[3] = {str, w, h};
    p.gfx->text_builtin(p, args, 3, 2);
    return result;
}

double gfx_drawstr(Program& p, int n, double* const* a) {
    const double result = arg(n, a, 0);
    GfxContext* g = p.gfx;
    if (!g || n < 1) return result;
    const std::string* text = p.read_string(result);
    if (gfx_trace_enabled()) {
        std::fprintf(stderr, "gfx_drawstr '%s' ", text ? text->c_str() : "?");
        trace_gfx_call("", n, a, p);
    }
    if (g->cache.recording) {
        g->record_call(p, kind_drawstr, n, a, text);
        g->text_builtin(p, a, n, 0);
        g->widen_text_bounds(p);
        return result;
    }
    g->text_builtin(p, a, n, 0);
    return result;
}

double gfx_drawnumber(Program& p, double* number, double* digits) {
    const double n = number ? *number : 0.0;
    GfxContext* g = p.gfx;
    if (!g || !number || !digits) return n;
    double* args[2] = {number, digits};
    if (g->cache.recording) g->record_call(p, kind_drawnumber, 2, args, nullptr);
    raster::Bitmap* target = g->resolve_dest(true, p.gfx_dest);
    if (!target) return n;
    g->flush_hq_batch();
    g->mark_drawn(target, p);
    // Adding 0.5 before truncation rounds the digit count: 2.5 gives 3, 2.4 gives 2. NaN gives 0
    // and 20 is clamped to 16.
    const int places = std::clamp(args::to_int32(*digits + 0.5), 0, 16);
    // The longest number fits: a sign, 309 integer digits, the point and 16 decimals make 327
    // characters.
    char text[512];
    const int length = std::snprintf(text, sizeof text, "%.*f", places, n);
    if (length > 0) {
        const TextRect box{gfxconv::floor_coord(p.gfx_x), gfxconv::floor_coord(p.gfx_y), 0, 0};
        // The null y_out leaves gfx_y alone; a number is a single line, so only gfx_x advances.
        p.gfx_x = draw_text_lines(target->surface(), box, g->current_font(), text,
                                  std::min<int>(length, sizeof text - 1), gfx_color(p), to_float(p.gfx_a),
                                  gfx_blend_mode(p), text_flag::no_clip, nullptr, nullptr);
    }
    if (g->cache.recording) g->widen_text_bounds(p);
    return n;
}

}  // namespace builtins

}  // namespace jsfx
