/*
 * Keeps slider values the host has set and the program has not taken, in one atomic slot per
 * slider number, and maps ids to instances for the whole process. NaN marks an empty slot, so
 * noting, taking and forgetting need no mutex. The registry has its own mutex and holds weak
 * entries, so being listed does not keep an instance alive.
 */
#include "vst3/shared.h"

#include <cmath>
#include <limits>

namespace jsfx::vst3 {

Shared::Shared(std::unique_ptr<Program> program, const ProgramDescriptor& descriptor)
    : host(std::move(program), descriptor) {
    // The slots must hold NaN before first use, or a take would return a value nobody set.
    forget_host_values();
}

namespace {
constexpr double no_value = std::numeric_limits<double>::quiet_NaN();
bool valid_number(int32_t n) { return n >= 1 && n < Shared::host_value_slots; }
}  // namespace

void Shared::note_host_value(int32_t number, double normalized) {
    // NaN is refused because storing it would erase a waiting value.
    if (valid_number(number) && !std::isnan(normalized)) host_values_[number].store(normalized);
}

void Shared::forget_host_value(int32_t number) {
    if (valid_number(number)) host_values_[number].store(no_value, std::memory_order_relaxed);
}

double Shared::take_host_value(int32_t number) {
    // Reading and emptying are one step, so a value noted meanwhile is either returned here or
    // left for the next take.
    return valid_number(number) ? host_values_[number].exchange(no_value) : no_value;
}

void Shared::forget_host_values() {
    for (auto& v : host_values_) v.store(no_value);
}

void apply_normalized_value(ProgramHost& host, const ParamDesc& desc, double normalized) {
    const int number = desc.slider->number;
    const double plain = to_plain(desc, normalized);
    const double current = host.program().slider_var(number);
    // Negated so that NaN on either side, which fails the comparison, still sets the slider.
    if (!(std::fabs(plain - current) <= plain_tolerance(desc))) host.set_slider(number, true, plain);
}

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
    // Gives an empty pointer once the last owner is gone, even while the entry remains.
    return it->second.lock();
}

std::shared_ptr<Shared> find_shared(int64_t id) { return SharedRegistry::instance().find(id); }

}  // namespace jsfx::vst3
