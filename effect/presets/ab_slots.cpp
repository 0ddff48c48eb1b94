// The A and B setting slots: snapshot rows `snap_a` and `snap_b` with their extension rows.
// Switching stores the slot being left and applies the one entered; neither operation changes
// `preset_current`, and "On" keeps its state (applying a row never sets it).
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

double TOLVANEK_Program::switch_ab(double target) {
    if (jsfx::script::eq(target, ab_active)) return 0;
    store_snapshot(ab_active);
    if (jsfx::script::truth(snapshot_used(target)))
        apply_snapshot(target);
    else
        store_snapshot(target);  // an empty slot starts as a copy of the current settings
    ab_active = target;
    return target;
}

void TOLVANEK_Program::copy_to_other_ab() {
    store_snapshot(jsfx::script::eq(ab_active, snap_a) ? snap_b : snap_a);
}
