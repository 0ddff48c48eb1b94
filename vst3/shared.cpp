#include "vst3/shared.h"

namespace jsfx::vst3 {

Shared::Shared(std::unique_ptr<Program> program, const ProgramDescriptor& descriptor)
    : host(std::move(program), descriptor) {}

SharedRegistry& SharedRegistry::instance() {
    static SharedRegistry* registry = new SharedRegistry();  // never destroyed (see the header)
    return *registry;
}

int64_t SharedRegistry::insert(const std::shared_ptr<Shared>& shared) {
    std::lock_guard<std::mutex> lock(mutex);
    const int64_t id = next_id;
    entries.emplace(id, shared);  // may throw; the id is then not used up
    ++next_id;
    shared->registry_id = id;
    return id;
}

void SharedRegistry::erase(int64_t id) {
    std::weak_ptr<Shared> gone;  // let the weak reference go outside the lock
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = entries.find(id);
    if (it == entries.end()) return;
    gone = std::move(it->second);
    entries.erase(it);
}

std::shared_ptr<Shared> SharedRegistry::find(int64_t id) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = entries.find(id);
    if (it == entries.end()) return {};
    return it->second.lock();
}

std::shared_ptr<Shared> find_shared(int64_t id) { return SharedRegistry::instance().find(id); }

}  // namespace jsfx::vst3
