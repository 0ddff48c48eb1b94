// The static description of a generated program: what the shell needs to know before running it.
#pragma once

#include <cstdint>

namespace jsfx {

// One slider of the program; `number` is also the host parameter id.
struct SliderDescriptor {
    int32_t number;
    double default_value;
    double minimum;
    double maximum;
    double increment;
    const char* shape;         // "log..." asks for a logarithmic mapping; empty otherwise
    const char* option_names;  // tab-separated names, or null
    const char* label;         // a final "(units)" gives the units
};

struct ProgramDescriptor {
    const char* display_name;
    int32_t inputs;
    int32_t outputs;
    int32_t editor_width;
    int32_t editor_height;
    int32_t editor_fps;
    const SliderDescriptor* sliders;
    int32_t slider_count;
    uint8_t keep_vars_on_reinit;
    const char* gmem_name;
    int32_t memory_slots;
    uint8_t midi_input;
    uint8_t midi_output;
};

}  // namespace jsfx
