#include "platform/atomic_file.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace jsfx::platform {

namespace {
bool should_fail(const char* stage) { return atomic_write_fails_at && atomic_write_fails_at(stage); }
}  // namespace

bool write_file_atomically(const std::string& path, const void* data, std::size_t size,
                           const std::string& temp_path) {
    const std::string temp = temp_path.empty() ? path + ".tmp-" + std::to_string(getpid()) : temp_path;
    FILE* f = should_fail("open") ? nullptr : std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (should_fail("write")) ok = false;
    if (ok) ok = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    const bool closed = std::fclose(f) == 0 && !should_fail("close");
    if (!ok || !closed || should_fail("rename") || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace jsfx::platform
