// Hand-written because the standard converters are deprecated and throw on malformed input, which
// must never reach the host boundary.
#include "vst3/base/strings.h"

namespace Steinberg {
namespace {

constexpr char32_t replacement = 0xFFFD;

// Decodes one code point at text[i], advancing i past it. A malformed sequence gives U+FFFD and
// advances past its maximal subpart, so that every byte that could still start a character does.
char32_t decode_utf8(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) return lead;
    std::size_t extra = 0;
    char32_t cp = 0;
    // The range of the second byte: narrower after the leads whose short forms would be overlong,
    // surrogates or above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return replacement;  // a continuation byte or a byte that never leads
    }
    for (std::size_t k = 0; k < extra; ++k) {
        if (i >= text.size()) return replacement;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < low || c > high) return replacement;
        cp = (cp << 6) | (c & 0x3F);
        ++i;
        low = 0x80, high = 0xBF;
    }
    return cp;
}

// Decodes one code point at text[i] (i below n, text[i] not zero), advancing i.
char32_t decode_utf16(const char16* text, std::size_t& i, std::size_t n) {
    const char16 u = text[i++];
    if (u < 0xD800 || u > 0xDFFF) return u;
    if (u <= 0xDBFF && i < n && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
        const char16 low = text[i++];
        return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00);
    }
    return replacement;
}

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

std::u16string utf8_to_utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = decode_utf8(text, i);
        if (cp >= 0x10000) {
            out += static_cast<char16>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16>(cp);
        }
    }
    return out;
}

std::string utf16_to_utf8(const char16* text, std::size_t max_units) {
    std::string out;
    if (!text) return out;
    std::size_t n = 0;
    while (n < max_units && text[n] != 0) ++n;
    for (std::size_t i = 0; i < n;) append_utf8(out, decode_utf16(text, i, n));
    return out;
}

std::size_t copy_utf8_to_utf16(std::string_view text, char16* out, std::size_t capacity) {
    if (!out || capacity == 0) return 0;
    std::size_t w = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = decode_utf8(text, i);
        const std::size_t units = cp >= 0x10000 ? 2 : 1;
        if (w + units >= capacity) break;
        if (units == 2) {
            out[w++] = static_cast<char16>(0xD800 + ((cp - 0x10000) >> 10));
            out[w++] = static_cast<char16>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out[w++] = static_cast<char16>(cp);
        }
    }
    out[w] = 0;
    return w;
}

void copy_utf8(std::string_view text, char8* out, std::size_t capacity) {
    if (!out || capacity == 0) return;
    std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    // Never end inside a multi-byte character.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    for (std::size_t i = 0; i < n; ++i) out[i] = text[i];
    out[n] = 0;
}

}  // namespace Steinberg
