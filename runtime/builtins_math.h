// Maths and time built-ins.
//
// rand draws from a Mersenne Twister (MT19937, seeded 0x4141f00d) kept per calling thread, so concurrent
// callers never share or corrupt a state and no call locks; each thread's sequence is the standard one.
#pragma once

#include "runtime/program.h"

namespace jsfx::builtins {

// The standard library's pow(x, y).
double pow(Program& p, double* x, double* y);

// Fast inverse square root: the 32-bit float bit trick (0x5f3759df) with one Newton step in double.
double invsqrt(Program& p, double* x);

// The next generator output scaled to [0, max(1, floor(x))]; the largest output gives the upper end.
double rand(Program& p, double* x);

// Seconds since the epoch, stored into `result`; returns `result`.
double* time(Program& p, double* result);

// The program's clock in seconds, stored into `result`; returns `result`. Without a clock the monotonic
// clock answers.
double* time_precise(Program& p, double* result);

}  // namespace jsfx::builtins
