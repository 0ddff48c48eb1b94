#include "vst3/plugin_record.h"

#include "effect/tolvanek_program.h"

namespace jsfx::vst3 {

namespace {
constexpr ClassIds ids{
    Steinberg::FUID{0x2E920809, 0xC4E04784, 0x8F868757, 0x2576B258},
    Steinberg::FUID{0x6EDD7017, 0x1B2E4ACD, 0x8F59964E, 0xBED57FD3},
};

const ProgramDescriptor* tolvanek_descriptor() { return TOLVANEK_Program::get_descriptor(); }
}  // namespace

const ClassIds& class_ids() { return ids; }

const PluginRecord& plugin_record() {
    // Never destroyed, like every process-wide object of the plug-in: hosts release instances late.
    static const PluginRecord* record = new PluginRecord{
        class_ids().processor, class_ids().controller, tolvanek_descriptor, create_program, "1.6.0", nullptr,
    };
    return *record;
}

void create_program(std::unique_ptr<Program>& out) { out = std::make_unique<TOLVANEK_Program>(); }

}  // namespace jsfx::vst3
