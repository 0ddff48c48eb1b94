/*
 * Fills and copies program memory for scripts, clipping each range to the existing slots instead
 * of failing. Indices are widened to 64 bits, so the clipping arithmetic cannot overflow.
 */
#include "runtime/builtins_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "runtime/builtin_args.h"

namespace jsfx::builtins {

double* memset(Program& p, double* dest, double* value, double* length) {
    int64_t start = builtin_index(*dest);
    int64_t n = builtin_index(*length);
    // Slots below 0 are cut off the front: start -3 with length 10 writes slots 0 to 6.
    if (start < 0) {
        n += start;
        start = 0;
    }
    const int64_t slots = p.memory_slots;
    if (start >= slots) return dest;
    n = std::min(n, slots - start);
    if (n <= 0) return dest;
    // +0 is all zero bits: the byte fill writes it several slots at a time.
    uint64_t bits;
    std::memcpy(&bits, value, sizeof bits);
    // Compares bits because -0.0 equals 0.0 yet has its sign bit set, which a zero byte fill would
    // lose.
    if (bits == 0)
        std::memset(p.memory + start, 0, static_cast<std::size_t>(n) * sizeof(double));
    else
        std::fill_n(p.memory + start, n, *value);
    return dest;
}

double* memcpy(Program& p, double* dest, double* src, double* length) {
    const int64_t d = builtin_index(*dest);
    const int64_t s = builtin_index(*src);
    // Both ranges advance together, keeping source and destination paired: d = -2, s = 5, length
    // 10 copies 8 slots from 7 to 0.
    const int64_t skip = std::max<int64_t>({0, -d, -s});
    const int64_t to = d + skip;
    const int64_t from = s + skip;
    if (to == from) return dest;
    const int64_t slots = p.memory_slots;
    const int64_t n = std::min({int64_t{builtin_index(*length)} - skip, slots - to, slots - from});
    if (n > 0) std::memmove(p.memory + to, p.memory + from, static_cast<std::size_t>(n) * sizeof(double));
    return dest;
}

}  // namespace jsfx::builtins

namespace jsfx::builtins {

double* __memtop(Program& p, double* result) {
    *result = static_cast<double>(p.memory_slots);
    return result;
}

double* identity(Program&, double* value) { return value; }

}  // namespace jsfx::builtins
