// Host-parameter descriptions of a program's sliders: the mapping between a slider's plain value and the
// host's normalized 0..1 value, and between plain values and their display text.
//
// Invariants: every function here is pure (no state, no locale, no allocation except the returned
// texts) and total: NaN, infinities and out-of-range input give a clamped result or a refusal, never a
// trap. to_normalized always returns a value in [0, 1]; to_plain a value in [min, max] (or min when the
// slider's range is empty). A ParamDesc points into the descriptor's slider table, which outlives it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/descriptor.h"

namespace jsfx::vst3 {

// Ids of the shell's own host parameters, above every slider number: the bypass (its values show as
// "On" / "Off") and the edit history's index.
inline constexpr int32_t bypass_param_id = 1000;
inline constexpr int32_t edit_state_param_id = 1001;

struct ParamDesc {
    const SliderDescriptor* slider = nullptr;
    bool log = false;              // logarithmic mapping: shape begins "log" and 0 < min < max
    int32_t steps = 0;             // step count of a stepped parameter; 0 = continuous
    std::vector<std::string> options;  // names of the values min, min + 1, ...
};

// The description of one slider row: log flag, step count and option names (the options text split at
// every tab, empty pieces kept; no text gives no options).
ParamDesc make_param_desc(const SliderDescriptor& row);

// One description per row of the descriptor's slider table, in table order; empty when the table is.
std::vector<ParamDesc> build_param_descs(const ProgramDescriptor& descriptor);

// The first description for a slider number, or null (linear search, as hosts ask by id).
const ParamDesc* find_param_desc(const std::vector<ParamDesc>& descs, int32_t slider_number);

// The largest difference between two plain values of `desc` that still counts as the same value: the
// processor applies a host change only beyond it, and the controller takes a host value within it for
// the program's own (and so does not echo it back).
double plain_tolerance(const ParamDesc& desc);

// Plain slider value -> normalized 0..1. An empty range gives 0; NaN gives 0.
double to_normalized(const ParamDesc& desc, double plain);

// Normalized value -> plain slider value: stepped parameters land on their steps; continuous ones are
// snapped to the slider's increment and limited to min..max. NaN counts as 0.
double to_plain(const ParamDesc& desc, double normalized);

// The display text of a plain value: its option name when it names one, else the number with as many
// decimals as the increment needs (at most 4; 2 without an increment), at most 63 characters.
std::string value_to_text(const ParamDesc& desc, double plain);

// Parses a display text: an option name (letter case ignored) or a number read from the start of the
// text (leading blanks skipped, trailing characters ignored), limited to min..max. Returns false and
// leaves `plain` untouched when the text is neither, or reads as not-a-number.
bool text_to_value(const ParamDesc& desc, std::string_view text, double& plain);

// The bypass parameter's text: "On" from 0.5 up, else "Off".
const char* bypass_text(double normalized);

}  // namespace jsfx::vst3
