// A small program for built-in tests: two literals, two named strings, two extra strings and a short
// memory, with empty sections.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/program.h"
#include "tests/support/empty_program.h"

namespace testing_support {

inline const jsfx::StringLiteral test_literals[] = {{"hello", 5}, {"a\0b", 3}};
inline const char* const test_string_names[] = {"#first", "#second"};

class TestProgram : public jsfx::test_support::EmptyProgram {
public:
    explicit TestProgram(uint32_t memory_slots = 4096)
        : EmptyProgram(memory_slots, test_literals, 2, test_string_names, 2, 2) {}

    // Sets string slot (or named / extra string) h to text.
    void set(double h, const std::string& text) { *write_string(h) = text; }
    std::string text(double h) const {
        const std::string* s = read_string(h);
        return s ? *s : std::string("<none>");
    }
};

// Calls a built-in of optional arguments with values: each value in its own temporary.
template <typename Fn>
double call(jsfx::Program& p, Fn fn, std::initializer_list<double> values) {
    std::vector<double> storage(values);
    std::vector<double*> pointers;
    for (double& v : storage) pointers.push_back(&v);
    return fn(p, static_cast<int>(pointers.size()), pointers.data());
}

}  // namespace testing_support
