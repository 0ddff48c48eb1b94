// The module's factory and the create functions of its two classes.
#pragma once

#include "vst3/base/plugin_factory.h"

namespace jsfx::vst3 {

// [any thread] A new edit controller as IEditController (one reference), or null.
Steinberg::FUnknown* create_controller(void* context);

// [main thread] The module's factory with one reference added for the caller; null when memory
// runs out. The module keeps its own reference until module_exit, so every call in between
// answers the same factory.
Steinberg::IPluginFactory* get_plugin_factory();

// Module entry and exit, counted: the last exit lets the module's factory reference go.
bool module_entry();
bool module_exit();

}  // namespace jsfx::vst3
