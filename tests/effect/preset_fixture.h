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

    // Takes the automation mask's first word back to 0 and returns it.
    uint64_t take_automated() {
        p.changed_mask[0].exchange(0);
        return p.automate_mask[0].exchange(0);
    }
};

}  // namespace tolvanek_test
