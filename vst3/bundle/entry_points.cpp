// The three symbols a Linux VST3 host looks up in the module; nothing else is exported.
#include "vst3/factory.h"

#define TOLVANEK_EXPORT extern "C" __attribute__((visibility("default")))

TOLVANEK_EXPORT Steinberg::IPluginFactory* GetPluginFactory() { return jsfx::vst3::get_plugin_factory(); }

TOLVANEK_EXPORT bool ModuleEntry(void*) { return jsfx::vst3::module_entry(); }

TOLVANEK_EXPORT bool ModuleExit() { return jsfx::vst3::module_exit(); }
