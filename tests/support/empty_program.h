// A program whose sections do nothing: the base of the test and benchmark programs.
#pragma once

#include <cstdint>

#include "runtime/program.h"

namespace jsfx::test_support {

// Overrides each program section with an empty body, so that a derived class writes only the
// sections it exercises.
class EmptyProgram : public Program {
public:
    // The defaults pair each null table with a count of 0. Program takes memory_slots last, so the
    // arguments are reordered here.
    explicit EmptyProgram(uint32_t memory_slots, const StringLiteral* literals = nullptr, int literal_count = 0,
                          const char* const* string_names = nullptr, int string_name_count = 0,
                          int extra_pool_size = 0)
        : Program(literals, literal_count, string_names, string_name_count, extra_pool_size, memory_slots) {}
    void run_init() override {}
    void run_slider() override {}
    void run_block() override {}
    void run_sample() override {}
    void run_gfx() override {}
    void run_serialize() override {}
    // A derived class that keeps script variables has to override this, or their values survive a
    // clear.
    void clear_vars() override {}
    void enum_vars(VarCallback, void*) override {}
};

}  // namespace jsfx::test_support
