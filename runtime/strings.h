// The string built-ins of the script language, and the handle rule they share.
//
// A string handle is a double: h = x + 0.5 truncated toward zero (NaN gives 0). 0..1023 name the
// writable string slots, 10000 + n the n-th literal (read-only), 90000 + n the n-th named string,
// 190000 + n the n-th extra string; every other h names no string. Program::read_string gives the
// string to read (null: none), Program::write_string the string to write (null: none; a literal is never
// writable). A writing built-in whose destination names no writable string changes nothing.
//
// Invariants:
// - Writable strings grow only by the rules below: appends stop once a string is longer than
//   `string_length_limit` bytes, str_setlen clamps to it, sprintf output stops near it.
// - Source and destination may be the same string in every built-in; the source is read before the
//   destination changes.
// - Numeric arguments are truncated toward zero; NaN counts as 0, values past the 32-bit range saturate.
//
// Calling convention: fixed-argument built-ins take one double* per argument; built-ins with optional
// arguments take the argument count and an array of pointers. A built-in that yields its destination
// returns its first argument (fixed arguments) or that argument's value (optional arguments, 0 when it
// is missing).
#pragma once

#include <cstddef>
#include <string>

#include "runtime/program.h"

namespace jsfx {

constexpr std::size_t string_length_limit = 16384;

// The process-wide empty string that a read of an unset slot gives.
const std::string& empty_string();

namespace builtins {

// Byte length of str; 0 when it names no string.
double strlen(Program& p, double* str);
// Resizes a writable str to len clamped to 0..16384, padding with blanks. Returns str.
double* str_setlen(Program& p, double* str, double* len);
// Appends src to a writable dest: its first maxlen bytes when 0 < maxlen < length of src, else all of
// it. Nothing when src names no string or dest is already longer than 16384 bytes. Returns dest.
double* strncat(Program& p, double* dest, double* src, double* maxlen);
double* strcat(Program& p, double* dest, double* src);
// Replaces a writable dest by src (its first maxlen bytes when 0 < maxlen < length of src; a negative or
// NaN maxlen is no limit). When dest and src are the same string, a limit of 0 or more cuts it to that
// length. Nothing when src names no string. Returns dest.
double* strncpy(Program& p, double* dest, double* src, double* maxlen);
double* strcpy(Program& p, double* dest, double* src);
// Byte-wise comparison (a handle naming no string counts as ""): negative, 0 or positive.
double strcmp(Program& p, double* a, double* b);
// The same, ignoring ASCII case.
double stricmp(Program& p, double* a, double* b);
// (str, index[, extra]): the byte at index (negative counts from the end), 0..255; 0 when out of range,
// when str names no string, or when a third argument is given.
double str_getchar(Program& p, int count, double* const* args);
// (str, index, value[, ignored]): sets the byte at index (negative counts from the end) to the low 8
// bits of value; index == length appends unless the string is longer than 16384 bytes. Fewer than
// three or more than four arguments change nothing. Returns str.
double str_setchar(Program& p, int count, double* const* args);
// (dest, src, offset[, maxlen]): dest = src from offset (negative counts from the end, clamped to the
// start) to its end, kept to maxlen bytes (maxlen >= 0) or shortened by -maxlen bytes (maxlen < 0, NaN
// gives an empty part). Nothing when src names no string. Returns dest; 0 with fewer than three arguments.
double strcpy_substr(Program& p, int count, double* const* args);
double* strcpy_from(Program& p, double* dest, double* src, double* offset);

// (dest, format, values...): formats with Program::format_string; on success dest becomes the text, on a
// bad format it is unchanged. Returns dest; 0 with fewer than two arguments.
double sprintf(Program& p, int count, double* const* args);
// (format, values...): formats the same way and writes the text to standard output. Returns 0.
double printf(Program& p, int count, double* const* args);

// (pattern, str, ...): 1 when the whole of str matches the wildcard pattern (case-sensitive), else 0;
// 0 when either names no string. Further arguments are ignored.
double match(Program& p, int count, double* const* args);
// The same, ignoring ASCII case.
double matchi(Program& p, int count, double* const* args);

}  // namespace builtins
}  // namespace jsfx
