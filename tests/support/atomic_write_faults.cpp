// The fault library of the tests: fills the atomic write's seam so that a test can make a chosen
// stage fail. Linked into the test programs only, never into the plug-in.
#include <mutex>
#include <string>

#include "platform/atomic_file.h"

namespace jsfx::platform {
namespace {

std::mutex fault_mutex;
std::string fault_stage;
int fault_count = 0;

}  // namespace

void inject_atomic_write_failure(const char* stage, int count) {
    std::lock_guard<std::mutex> lock(fault_mutex);
    fault_stage = stage ? stage : "";
    fault_count = count;
}

bool atomic_write_fails_at(const char* stage) {
    std::lock_guard<std::mutex> lock(fault_mutex);
    if (fault_count <= 0 || fault_stage != stage) return false;
    --fault_count;
    return true;
}

}  // namespace jsfx::platform
