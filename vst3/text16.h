// UTF-8 <-> UTF-16 conversion for the host's 16-bit texts (fixed char16_t arrays such as the
// 128-unit parameter strings).
//
// Invariants: the output is always terminated and never split inside a surrogate pair or a UTF-8
// sequence; malformed input (stray continuation bytes, overlong or truncated sequences, unpaired
// surrogates, code points above U+10FFFF) becomes U+FFFD. No locale is consulted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace jsfx::vst3 {

// Units of the host's parameter-text arrays (String128).
inline constexpr std::size_t text16_units = 128;

// Writes `text` as UTF-16 into out[0 .. capacity-1], cut at a character boundary so that the
// terminating 0 fits. Returns the number of units written before the terminator. capacity 0 writes
// nothing.
std::size_t utf8_to_utf16(std::string_view text, char16_t* out, std::size_t capacity);

// Reads a 0-terminated UTF-16 text of at most max_units units (the terminator may be missing when the
// array is full) and returns it as UTF-8. A null pointer gives the empty text.
std::string utf16_to_utf8(const char16_t* text, std::size_t max_units);

}  // namespace jsfx::vst3
