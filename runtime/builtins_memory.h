// Bulk memory built-ins over a program's memory slots.
//
// Indices and lengths follow builtin_index (value + 0.0001, truncated). Every range is clipped to the
// memory: nothing outside [0, memory_slots) is ever touched, and nothing allocates.
#pragma once

#include "runtime/program.h"

namespace jsfx::builtins {

// Sets `length` slots from `dest` to `value`. A negative start skips its overhang (the length shrinks by
// it); the range is cut at the memory's end. Returns `dest`.
double* memset(Program& p, double* dest, double* value, double* length);

// Moves `length` slots from `src` to `dest` (overlapping ranges see the source's old contents). A negative
// start on either side skips the larger overhang on both; the length is cut so neither range passes the
// memory's end; equal starts do nothing. Returns `dest`.
double* memcpy(Program& p, double* dest, double* src, double* length);

// Stores the memory's slot count into `result` and returns it.
double* __memtop(Program& p, double* result);

// Returns its argument variable unchanged.
double* identity(Program& p, double* value);

}  // namespace jsfx::builtins
