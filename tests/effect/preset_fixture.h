// A TOLVANEK_Program run the way the shell runs it: slider defaults, shared memory, the init section.
#pragma once

#include <memory>
#include <string>

#include "effect/tolvanek_program.h"
#include "runtime/program_host.h"

namespace tolvanek_test {

struct PresetInstance {
    jsfx::ProgramHost host{std::make_unique<TOLVANEK_Program>(), TOLVANEK_Program::descriptor};
    TOLVANEK_Program& p = static_cast<TOLVANEK_Program&>(host.program());

    PresetInstance() {
        host.set_rate(48000, 512);
        host.run_init(true);
    }

    double& slider(int n) { return p.slider_var(n); }

    // Stores the current sliders as user slot `slot`, names it and publishes it, as the interface does.
    void save_preset(int slot, const std::string& name) {
        p.store_snapshot(2 + slot);
        *p.write_string(0) = name;
        p.set_user_preset_name(slot, 0);
        p.preset_current = 2 + slot;
        p.save_user_slot(slot);
    }

    // Takes the automation mask's first word back to 0 and returns it.
    uint64_t take_automated() {
        p.changed_mask[0].exchange(0);
        return p.automate_mask[0].exchange(0);
    }
};

// The state of an instance that never joined this process's bank: one user row, Pitch `pitch` in user
// slot `slot`, which is the current preset.
inline std::string state_of_another_session(double pitch, int slot) {
    PresetInstance other;
    other.slider(1) = pitch;
    other.p.store_snapshot(2 + slot);
    other.p.preset_current = 2 + slot;
    return other.host.save_state();
}

}  // namespace tolvanek_test
