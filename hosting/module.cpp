/*
 * Turns a bundle or file path into a loaded module with a live factory. load fills a Module step
 * by step, and an early return destroys it, so the destructor undoes just what the fields record.
 * The factory is released before ModuleExit runs.
 */
#include "hosting/module.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace Steinberg::Hosting {

// A path that cannot be read comes back unchanged, leaving dlopen to report it. For a folder,
// "/p/Foo.vst3/" loses its slash, name becomes "Foo", and the result is
// "/p/Foo.vst3/Contents/x86_64-linux/Foo.so".
std::string module_path_of(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return path;
    std::string bundle = path;
    while (bundle.size() > 1 && bundle.back() == '/') bundle.pop_back();
    std::string name = bundle.substr(bundle.find_last_of('/') + 1);
    const std::string suffix = ".vst3";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return bundle + "/Contents/x86_64-linux/" + name + ".so";
}

std::unique_ptr<Module> Module::load(const std::string& path, std::string& error) {
    std::unique_ptr<Module> m(new Module);
    m->module_path_ = module_path_of(path);
    m->handle_ = dlopen(m->module_path_.c_str(), RTLD_LOCAL | RTLD_LAZY);
    if (!m->handle_) {
        const char* why = dlerror();
        error = "cannot open " + m->module_path_ + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(m->handle_, "ModuleEntry"));
    m->exit_ = reinterpret_cast<bool (*)()>(dlsym(m->handle_, "ModuleExit"));
    auto get_factory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(m->handle_, "GetPluginFactory"));
    if (!entry || !m->exit_ || !get_factory) {
        error = m->module_path_ + " lacks ModuleEntry, ModuleExit or GetPluginFactory";
        m->exit_ = nullptr;
        return nullptr;
    }
    if (!entry(m->handle_)) {
        error = "ModuleEntry of " + m->module_path_ + " failed";
        // Cleared so that the destructor does not call ModuleExit without a successful
        // ModuleEntry. The missing-factory return below keeps it, because by then the entry has
        // succeeded.
        m->exit_ = nullptr;
        return nullptr;
    }
    m->factory_ = get_factory();
    if (!m->factory_) {
        error = "no plug-in factory in " + m->module_path_;
        return nullptr;
    }
    return m;
}

Module::~Module() {
    if (factory_) factory_->release();
    if (exit_) exit_();
    // The module stays mapped: plug-ins may keep process-wide tables until the process ends.
}

}  // namespace Steinberg::Hosting
