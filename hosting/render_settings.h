// Slider settings given by name on a command line ("pitch=-3", "engine=Studio", "7=200"), for the
// offline renderer.
//
// A slider is named by its number or by its label without the units in parentheses, compared without
// regard to case, with '_' and '-' standing for blanks ("low cut", "Low_Cut"). A value is a number or
// one of the slider's option names (case-insensitive); it must lie within the slider's range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/descriptor.h"

namespace tolvanek {

struct SliderSetting {
    int number = 0;
    double value = 0;
};

// A sample position: a decimal whole number from 0 to 2^63 - 1; nothing for anything else (overflow too).
std::optional<int64_t> parse_sample_number(const std::string& text);

// The slider row that `name` names, or null.
const jsfx::SliderDescriptor* find_slider(const jsfx::ProgramDescriptor& d, const std::string& name);

// Parses "SLIDER=VALUE". On failure returns nothing and puts a one-line reason into `error`.
std::optional<SliderSetting> parse_slider_setting(const jsfx::ProgramDescriptor& d, const std::string& text,
                                                  std::string& error);

}  // namespace tolvanek
