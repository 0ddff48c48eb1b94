#include "vst3/base/strings.h"

namespace Steinberg {
namespace {

constexpr char32_t replacement = 0xFFFD;

// Decodes one code point at text[i], advancing i; malformed input gives U+FFFD and skips one byte.
char32_t decode_utf8(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int extra = 0;
    char32_t cp = 0, min = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
        ++i;
        return replacement;
    }
    if (text.size() - i <= static_cast<std::size_t>(extra)) {
        ++i;
        return replacement;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char c = byte(i + static_cast<std::size_t>(k));
        if ((c & 0xC0) != 0x80) {
            ++i;
            return replacement;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return replacement;
    }
    i += static_cast<std::size_t>(extra) + 1;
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

void copy_utf8_to_utf16(std::string_view text, char16* out, std::size_t capacity) {
    if (!out || capacity == 0) return;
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
