// String handles as the drawing built-ins read them: which string a handle names, for reading or writing,
// and which embedded file a number or a name selects.
//
// A handle h = x + 0.5 truncated (NaN 0; 2147483647 or more, or -2147483648 or less, names none):
// 0..1023 string slots, 10000 + n literals, 90000 + n named strings, 190000 + n extra strings.
#pragma once

#include <string>

#include "runtime/program.h"

namespace jsfx::gfxstr {

// The string to read, or null when the handle names none (an unset slot reads as empty).
const std::string* read(Program& p, double handle);
// The string to write, or null (literals and other handles); a slot is created on first use.
std::string* write(Program& p, double handle);
// The embedded file whose id equals x, else the one whose base name equals the base name of the string
// x names; null when none.
const EmbeddedFile* find_embedded_file(Program& p, double x);

}  // namespace jsfx::gfxstr
