// Slider and channel access and slider reporting.
//
// Reporting ORs bits into the program's masks with sequentially consistent atomics; the shell takes them
// back with exchanges. A slider variable is recognised by its address, any other argument is a mask value.
#pragma once

#include "runtime/program.h"

namespace jsfx::builtins {

// The address of slider variable n (n + 0.0001 truncated, 1..256); the spare slot for any other n.
double* slider(Program& p, double* n);

// The address of channel variable n (n + 0.0001 truncated, 0..63; NaN is 0); the spare slot otherwise.
double* spl(Program& p, double* n);

// slider_automate(slider or mask [, end flag]): marks the slider (its address is a slider variable) or
// the mask of sliders 1..64 (|value| + 0.0001 truncated) in both the automate and the changed mask. The
// second argument is not read; no argument does nothing. Returns 0.
double slider_automate(Program& p, int count, double** args);

// sliderchange(slider or mask): a value truncating to -1 sets the group-edit request (tested first);
// otherwise marks the slider or mask in the changed mask only. Returns 0.
double sliderchange(Program& p, double* v);

}  // namespace jsfx::builtins
