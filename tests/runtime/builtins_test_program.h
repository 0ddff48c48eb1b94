// The built-in tests' program: the shared test program with a larger default memory.
#pragma once

#include <cstdint>

#include "builtin_test_program.h"

namespace builtins_test {

class TestProgram final : public testing_support::TestProgram {
public:
    explicit TestProgram(uint32_t slots = 1048576) : testing_support::TestProgram(slots) {}
};

}  // namespace builtins_test
