// Loading a VST3 bundle the way a Linux host does: dlopen the module inside the bundle, call
// ModuleEntry, take the factory from GetPluginFactory; ModuleExit and dlclose on destruction.
#pragma once

#include <memory>
#include <string>

#include "vst3/abi/ipluginbase.h"

namespace Steinberg::Hosting {

class Module {
public:
    // `path` is a bundle folder (NAME.vst3, whose module is Contents/x86_64-linux/NAME.so) or a module
    // file. Null with a one-line reason in `error` when it cannot be loaded.
    static std::unique_ptr<Module> load(const std::string& path, std::string& error);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // The module's factory (one reference owned by the Module).
    IPluginFactory* factory() const { return factory_; }
    const std::string& module_path() const { return module_path_; }

private:
    Module() = default;
    void* handle_ = nullptr;
    bool (*exit_)() = nullptr;
    IPluginFactory* factory_ = nullptr;
    std::string module_path_;
};

// The module file of a bundle folder (or `path` itself when it names a file).
std::string module_path_of(const std::string& path);

}  // namespace Steinberg::Hosting
