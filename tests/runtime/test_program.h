// A minimal program for runtime tests: counts its section runs, and its serialize section writes or
// reads the doubles in `serialized` through the raw stream members.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "runtime/descriptor.h"
#include "runtime/program.h"

namespace jsfx::test_support {

class CountingProgram : public Program {
public:
    explicit CountingProgram(uint32_t slots = 1024) : Program(nullptr, 0, nullptr, 0, 0, slots) {}

    void run_init() override {
        ++init_runs;
        script_var = 42.0;
    }
    void run_slider() override { ++slider_runs; }
    void run_block() override {}
    void run_sample() override {}
    void run_gfx() override {}
    void run_serialize() override {
        ++serialize_runs;
        if (serialize_mode == 1) {
            for (double v : serialized) serialize_stream->append(reinterpret_cast<const char*>(&v), sizeof v);
        } else {
            read_back.clear();
            while (serialize_pos + sizeof(double) <= serialize_stream->size()) {
                double v;
                std::memcpy(&v, serialize_stream->data() + serialize_pos, sizeof v);
                serialize_pos += sizeof v;
                read_back.push_back(v);
            }
        }
    }
    void clear_vars() override {
        ++clear_runs;
        script_var = 0.0;
    }
    void enum_vars(VarCallback, void*) override {}

    double script_var = 0.0;
    int init_runs = 0, slider_runs = 0, serialize_runs = 0, clear_runs = 0;
    std::vector<double> serialized, read_back;
};

inline const SliderDescriptor test_sliders[2] = {
    {1, 0.25, 0, 1, 0, "", nullptr, "Gain (dB)"},
    {7, -3, -10, 10, 1, "", "a\tb", "Seven"},
};

// keep_vars selects whether a later init keeps the script variables.
inline ProgramDescriptor test_descriptor(bool keep_vars, const char* gmem_name = "jsfx_test_block") {
    return ProgramDescriptor{"Test", 2, 2, 100, 100, 30, test_sliders, 2, static_cast<uint8_t>(keep_vars),
                             gmem_name, 1024, 0, 0};
}

}  // namespace jsfx::test_support
