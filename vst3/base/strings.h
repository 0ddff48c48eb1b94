// Text conversions between the UTF-8 of our code and the UTF-16 of the VST3 interfaces.
//
// Invalid UTF-8 bytes and unpaired surrogates become U+FFFD. The fixed-buffer forms never write past
// `capacity` units, always end the text with a zero and never cut a surrogate pair in half.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "vst3/abi/funknown.h"

namespace Steinberg {

std::u16string utf8_to_utf16(std::string_view text);
// Reads up to the first zero unit or `max_units` units.
std::string utf16_to_utf8(const char16* text, std::size_t max_units = static_cast<std::size_t>(-1));

// Writes `text` into out[0 .. capacity-1] as zero-ended UTF-16; capacity 0 writes nothing.
void copy_utf8_to_utf16(std::string_view text, char16* out, std::size_t capacity);
// Writes `text` into out[0 .. capacity-1] as a zero-ended byte string, cut at a character boundary.
void copy_utf8(std::string_view text, char8* out, std::size_t capacity);

template <std::size_t N>
void copy_utf8_to_utf16(std::string_view text, char16 (&out)[N]) {
    copy_utf8_to_utf16(text, out, N);
}
template <std::size_t N>
void copy_utf8(std::string_view text, char8 (&out)[N]) {
    copy_utf8(text, out, N);
}

}  // namespace Steinberg
