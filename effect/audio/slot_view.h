// Indexed access to a fixed run of memory slots for the engine's per-frame kernels.
//
// A view over [base, base + count) reads and writes through a typed pointer when the whole run lies in
// memory and the base is a whole number (see slot_run.h); any index outside the run, or a view whose
// run could not be resolved, goes through generated code's access rule instead, so a view never
// reaches past the memory and behaves exactly like slot-by-slot access.
#pragma once

#include <cstdint>

#include "effect/audio/slot_run.h"
#include "runtime/slots.h"

namespace tolvanek {

class SlotView {
public:
    SlotView(jsfx::Program& p, double base, int32_t count)
        : program_(&p), base_(base), count_(count), run_(slot_run(p, base, count)) {}

    double& operator[](int32_t i) const {
        if (run_ && i >= 0 && i < count_) return run_[i];
        return jsfx::script::mem(*program_, base_ + i);
    }
    // Slot offsets held as doubles (bins, heap positions); only whole numbers take the pointer.
    double& operator[](double i) const {
        if (run_ && i >= 0 && i < count_) {
            const int32_t whole = static_cast<int32_t>(i);
            if (whole == i) return run_[whole];
        }
        return jsfx::script::mem(*program_, base_ + i);
    }

private:
    jsfx::Program* program_;
    double base_;
    int32_t count_;
    double* run_;
};

}  // namespace tolvanek
