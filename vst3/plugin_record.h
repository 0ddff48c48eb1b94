// The static record that ties the shell to one generated program: class ids, descriptor, program
// factory and version. Every part of the shell reaches it through plugin_record().
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vst3/abi/funknown.h"
#include "runtime/descriptor.h"
#include "runtime/program.h"

namespace jsfx::vst3 {

// Gives the data of a drag out of the editor; false when there is nothing to drag.
using DragOutProvider = bool (*)(Program& program, std::string& data);

struct PluginRecord {
    Steinberg::FUID processor_cid;
    Steinberg::FUID controller_cid;
    const ProgramDescriptor* (*descriptor)();
    // Stores a new program in `out`; throws std::bad_alloc when memory runs out.
    void (*program_factory)(std::unique_ptr<Program>& out);
    const char* version;
    DragOutProvider drag_out_provider;
};

struct ClassIds {
    Steinberg::FUID processor;
    Steinberg::FUID controller;
};

// The two class ids of this product.
const ClassIds& class_ids();

// [any thread] The record, filled on the first call (safe against concurrent first calls).
const PluginRecord& plugin_record();

// Allocates a new TOLVANEK_Program into `out`; an allocation failure throws.
void create_program(std::unique_ptr<Program>& out);

}  // namespace jsfx::vst3
