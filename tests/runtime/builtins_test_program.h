// A bare program for built-in tests: no sections, no script variables, a chosen memory size.
#pragma once

#include <cstdint>

#include "runtime/program.h"

namespace builtins_test {

class TestProgram final : public jsfx::Program {
public:
    explicit TestProgram(uint32_t slots = 1048576) : Program(nullptr, 0, nullptr, 0, 0, slots) {}
    void run_init() override {}
    void run_slider() override {}
    void run_block() override {}
    void run_sample() override {}
    void run_gfx() override {}
    void run_serialize() override {}
    void clear_vars() override {}
    void enum_vars(VarCallback, void*) override {}
};

}  // namespace builtins_test
