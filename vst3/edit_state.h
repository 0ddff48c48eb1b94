// jsfx::vst3::EditState: one snapshot of the edit history, the whole program state under one index.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace jsfx::vst3 {

// (slider number, plain value) pairs, in the descriptor's slider order.
using SliderValues = std::vector<std::pair<int32_t, double>>;

struct EditState {
    std::string blob;     // the serialize section's output, written in quick mode
    SliderValues values;  // every slider of the descriptor
};

}  // namespace jsfx::vst3
