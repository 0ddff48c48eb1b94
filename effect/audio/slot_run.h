// Direct access to a run of memory slots for the engine's per-sample kernels.
//
// For a whole-number base, slot base + j of generated code's access rule is exactly the base's slot
// plus j, so a kernel may walk a pointer instead of resolving every index; any other base, or a run
// that leaves the memory, gets null and the kernel takes the slot-by-slot path.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/program.h"

namespace tolvanek {

inline double* slot_run(jsfx::Program& p, double base, double count) {
    if (!(base >= 0) || !(count >= 0) || !(base + count <= static_cast<double>(p.memory_slots))) return nullptr;
    const uint32_t first = static_cast<uint32_t>(base);  // in range: base is at most memory_slots
    if (static_cast<double>(first) != base) return nullptr;
    return p.memory + first;
}

// Whether two runs of slots share a slot; kernels that reorder their loads and stores need them apart.
inline bool runs_overlap(const double* a, int64_t a_count, const double* b, int64_t b_count) {
    return a < b + b_count && b < a + a_count;
}

}  // namespace tolvanek
