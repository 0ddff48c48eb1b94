#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace jsfx::platform {

namespace {
bool should_fail(const char* stage) { return atomic_write_fails_at && atomic_write_fails_at(stage); }

// True when `path` names nothing, or a regular file (through symbolic links).
bool replaceable(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

// Writes the temporary file completely and durably; false (and no temporary file) on any failure.
bool write_temporary(const std::string& temp, const void* data, std::size_t size) {
    if (should_fail("open")) return false;
    // O_NONBLOCK and the type check: a FIFO left under the temporary name must not block the writer.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;  // not ours: left alone
    }
    const char* bytes = static_cast<const char*>(data);
    bool ok = true;
    for (std::size_t left = size; ok && left > 0;) {
        const ssize_t n = ::write(fd, bytes, left);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) {
            bytes += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    if (should_fail("write")) ok = false;
    if (ok) ok = ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0 && !should_fail("close");
    if (!ok || !closed) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

std::string temporary_for(const std::string& path, const std::string& temp_path) {
    return temp_path.empty() ? path + ".tmp-" + std::to_string(getpid()) : temp_path;
}
}  // namespace

bool write_file_atomically(const std::string& path, const void* data, std::size_t size,
                           const std::string& temp_path) {
    if (!replaceable(path)) return false;
    const std::string temp = temporary_for(path, temp_path);
    if (!write_temporary(temp, data, size)) return false;
    if (should_fail("rename") || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

NewFileResult write_new_file_atomically(const std::string& path, const void* data, std::size_t size,
                                        const std::string& temp_path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) return NewFileResult::name_taken;
    const std::string temp = temporary_for(path, temp_path);
    if (!write_temporary(temp, data, size)) return NewFileResult::failed;
    NewFileResult result = NewFileResult::written;
    if (should_fail("rename")) {
        result = NewFileResult::failed;
    } else if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) {
            result = NewFileResult::name_taken;
        } else if (errno == EINVAL || errno == ENOSYS) {
            // A file system without the no-replace rename: a hard link claims the name just as atomically.
            if (::link(temp.c_str(), path.c_str()) != 0)
                result = errno == EEXIST ? NewFileResult::name_taken : NewFileResult::failed;
        } else {
            result = NewFileResult::failed;
        }
    }
    std::remove(temp.c_str());  // after a link its second name; after a rename nothing is left of it
    return result;
}

}  // namespace jsfx::platform
