// A program with empty sections and a small memory: a drawing context's owner for tests and benchmarks.
#pragma once

#include "runtime/program.h"

class TestProgram : public jsfx::Program {
public:
    TestProgram() : Program(nullptr, 0, nullptr, 0, 0, 1024) {}
    void run_init() override {}
    void run_slider() override {}
    void run_block() override {}
    void run_sample() override {}
    void run_gfx() override {}
    void run_serialize() override {}
    void clear_vars() override {}
    void enum_vars(VarCallback, void*) override {}
};
