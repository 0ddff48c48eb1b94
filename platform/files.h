// Opening the files the plug-in reads, the advisory lock of a shared folder and writing to a device.
//
// Folders that hold shared files (presets, shared memory) are the user's and any process's: a name may
// stand for a FIFO, a device or a folder, and another process may hold the folder. Nothing here blocks
// for longer than its caller allows: files are opened with O_NONBLOCK and kept only when they are
// regular files, and the folder lock gives up after a bound.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace jsfx::platform {

// What lies at a path, following symbolic links.
enum class EntryKind { missing, regular, directory, character_device, other };
EntryKind entry_kind(const std::string& path);

// Why an open for reading gave no file.
enum class OpenStatus {
    opened,
    missing,      // nothing of that name
    not_regular,  // a FIFO, device, socket or folder: never read
    unreadable,   // present, but the open was refused (permissions, ...)
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using ReadFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens `path` for reading as raw bytes without blocking on it, and keeps it only when it is a regular
// file. Null otherwise, with the reason in `status` when given.
ReadFile open_regular_file(const std::string& path, OpenStatus* status = nullptr);

// The same as a file descriptor (-1 when refused); the caller closes it.
int open_regular_descriptor(const std::string& path, OpenStatus* status = nullptr);

// An exclusive advisory lock (flock) on the file `lock_path`, which is created when missing. It waits at
// most `bound` for another holder, then carries on without the lock: a stuck process must not hang the
// caller. The lock is released when the object goes. Never use it on the audio thread.
class FileLock {
public:
    FileLock(const std::string& lock_path, std::chrono::milliseconds bound);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool locked() const { return locked_; }

private:
    int fd_ = -1;
    bool locked_ = false;
};

// Writes `size` bytes to the character device at `path` (opened without creating or truncating). False
// when `path` is not a character device or a write fails.
bool write_to_character_device(const std::string& path, const void* data, std::size_t size);

}  // namespace jsfx::platform
