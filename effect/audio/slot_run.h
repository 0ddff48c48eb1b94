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
    if (!(base >= 0) || !(count >= 0) || std::floor(base) != base) return nullptr;
    if (!(base + count <= static_cast<double>(p.memory_slots))) return nullptr;
    return p.memory + static_cast<uint32_t>(base);
}

}  // namespace tolvanek
