// The engine's calls of the runtime's built-ins, with computed arguments.
//
// Built-ins take their arguments as variables; the engine mostly passes computed values (a base plus a
// length, a size over two), so each call here holds them in temporaries first, as generated code does.
#pragma once

#include "runtime/builtins_fft.h"
#include "runtime/builtins_math.h"
#include "runtime/builtins_memory.h"
#include "runtime/program.h"

namespace tolvanek {

inline void fill_slots(jsfx::Program& p, double dest, double value, double length) {
    jsfx::builtins::memset(p, &dest, &value, &length);
}

inline void copy_slots(jsfx::Program& p, double dest, double src, double length) {
    jsfx::builtins::memcpy(p, &dest, &src, &length);
}

inline void fft_real(jsfx::Program& p, double start, double size) { jsfx::builtins::fft_real(p, &start, &size); }
inline void ifft_real(jsfx::Program& p, double start, double size) { jsfx::builtins::ifft_real(p, &start, &size); }
inline void fft_permute(jsfx::Program& p, double start, double size) {
    jsfx::builtins::fft_permute(p, &start, &size);
}
inline void fft_ipermute(jsfx::Program& p, double start, double size) {
    jsfx::builtins::fft_ipermute(p, &start, &size);
}

inline double time_precise(jsfx::Program& p) {
    double now = 0;
    jsfx::builtins::time_precise(p, &now);
    return now;
}

}  // namespace tolvanek
