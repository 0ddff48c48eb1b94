// A program with empty sections and a small memory: a drawing context's owner for tests and benchmarks.
#pragma once

#include "tests/support/empty_program.h"

class TestProgram : public jsfx::test_support::EmptyProgram {
public:
    TestProgram() : EmptyProgram(1024) {}
};
