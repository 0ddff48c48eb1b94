// jsfx::vst3::ParamDesc: one host parameter per slider of the descriptor, with the mapping between
// its normalized value (0..1) and the slider's plain value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/descriptor.h"

namespace jsfx::vst3 {

struct ParamDesc {
    const SliderDescriptor* slider = nullptr;
    bool log = false;            // logarithmic mapping
    int32_t steps = 0;           // steps of a stepped parameter; 0 = continuous
    std::vector<std::string> options;  // names of the values min, min + 1, ...
};

// One entry per row of the descriptor's slider table, in table order. Throws std::bad_alloc.
std::vector<ParamDesc> build_param_descs(const ProgramDescriptor& descriptor);

// The first entry of `descs` for slider `number`, or null.
const ParamDesc* find_param_desc(const std::vector<ParamDesc>& descs, int64_t number);

// Plain value -> normalized value in 0..1 (not a number gives 0).
double to_normalized(const ParamDesc& desc, double plain);
// Normalized value -> plain value: stepped, or mapped and snapped to the increment, then limited.
double to_plain(const ParamDesc& desc, double normalized);

}  // namespace jsfx::vst3
