// Text conversions between the UTF-8 of our code and the UTF-16 of the VST3 interfaces.
//
// Malformed input never reaches the host as garbage: each maximal bad sequence of UTF-8 (the longest
// start of a well-formed sequence, or a single byte that starts none) and each unpaired surrogate
// becomes one U+FFFD, the practice Unicode recommends. No locale is consulted. The fixed-buffer forms
// never write past `capacity` units, always end the text with a zero and never cut a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "vst3/abi/funknown.h"
#include "vst3/abi/vsttypes.h"

namespace Steinberg {

// Units of the host's fixed text arrays such as the parameter titles and value texts.
inline constexpr std::size_t string128_units = std::extent_v<Vst::String128>;

std::u16string utf8_to_utf16(std::string_view text);
// Reads up to the first zero unit or `max_units` units (a full array may lack its zero).
// A null pointer gives the empty text.
std::string utf16_to_utf8(const char16* text, std::size_t max_units = static_cast<std::size_t>(-1));

// Writes `text` into out[0 .. capacity-1] as zero-ended UTF-16 and returns the units written before
// the zero; capacity 0 or a null `out` writes nothing.
std::size_t copy_utf8_to_utf16(std::string_view text, char16* out, std::size_t capacity);
// Writes `text` into out[0 .. capacity-1] as a zero-ended byte string, cut at a character boundary.
void copy_utf8(std::string_view text, char8* out, std::size_t capacity);

template <std::size_t N>
std::size_t copy_utf8_to_utf16(std::string_view text, char16 (&out)[N]) {
    return copy_utf8_to_utf16(text, out, N);
}
template <std::size_t N>
void copy_utf8(std::string_view text, char8 (&out)[N]) {
    copy_utf8(text, out, N);
}

}  // namespace Steinberg
