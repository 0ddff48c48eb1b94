// UTF-8 <-> UTF-16 for host texts. Hand-written because the standard converters are deprecated and
// throw on malformed input, which must never reach the host boundary.
#include "vst3/text16.h"

namespace jsfx::vst3 {
namespace {

constexpr char32_t replacement = 0xFFFD;

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes one code point at text[i], advancing i past it (at least one byte).
char32_t decode_utf8(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) return lead;
    std::size_t extra;
    char32_t cp;
    char32_t smallest;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, smallest = 0x10000;
    } else {
        return replacement;  // stray continuation byte or an invalid lead
    }
    for (std::size_t k = 0; k < extra; ++k) {
        // The byte that breaks the sequence is not consumed: E2 41 gives one replacement, and the
        // next call still decodes "A".
        if (i >= text.size() || !is_continuation(static_cast<unsigned char>(text[i]))) return replacement;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    // Overlong forms are refused (C0 AF would give 0x2F, below 0x80), as are surrogates and values
    // past 0x10FFFF, which UTF-16 cannot express as a character.
    if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return replacement;
    return cp;
}

// Does no checks of its own: the caller must pass a code point up to 0x10FFFF that is not a
// surrogate.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

// Returns the units written, not counting the terminator. Text that does not fit is cut at a whole
// code point.
std::size_t utf8_to_utf16(std::string_view text, char16_t* out, std::size_t capacity) {
    if (!out || capacity == 0) return 0;
    std::size_t written = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t cp = decode_utf8(text, i);
        const std::size_t units = cp >= 0x10000 ? 2 : 1;
        // One unit stays reserved for the terminator, and a pair is never split: with capacity 3
        // and one unit written, a pair would need 3 of the 2 usable units, so the loop stops.
        if (written + units > capacity - 1) break;
        if (units == 2) {
            // U+1F600 less 0x10000 is 0xF600: the top ten bits give D83D, the low ten DE00.
            out[written++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out[written++] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out[written++] = static_cast<char16_t>(cp);
        }
    }
    out[written] = 0;
    return written;
}

std::string utf16_to_utf8(const char16_t* text, std::size_t max_units) {
    std::string out;
    if (!text) return out;
    // The bound is tested before the unit is read, so a text without a terminator is not read past
    // `max_units`.
    for (std::size_t i = 0; i < max_units && text[i] != 0; ++i) {
        const char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate in the last allowed unit counts as unpaired. When the next unit
            // does not match, it is left for the next round.
            const bool paired = i + 1 < max_units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
            if (paired) {
                append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
                ++i;
            } else {
                append_utf8(out, replacement);
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            // A low surrogate seen here has no partner, since a pair skips its second unit above.
            append_utf8(out, replacement);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

}  // namespace jsfx::vst3
