// The edit controller's create function.
#include <new>

#include "vst3/controller.h"
#include "vst3/factory.h"

namespace jsfx::vst3 {

Steinberg::FUnknown* create_controller(void*) {
    Controller* c = new (std::nothrow) Controller;
    return c ? static_cast<Steinberg::Vst::IEditController*>(c) : nullptr;
}

}  // namespace jsfx::vst3
