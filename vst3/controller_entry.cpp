// The edit controller's create function. Until the controller class exists the factory lists the
// class but cannot make it: createInstance then answers kOutOfMemory and the host runs the
// processor without a controller.
#include "vst3/factory.h"

namespace jsfx::vst3 {

Steinberg::FUnknown* create_controller(void*) { return nullptr; }

}  // namespace jsfx::vst3
