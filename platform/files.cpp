/*
 * Opens files, takes a folder lock and writes to devices when a path may stand for something
 * unexpected. Apart from entry_kind, which only looks at the path, the code opens first and then
 * checks the type with fstat on the descriptor, so the check holds for the object actually opened
 * even if the name is replaced meanwhile. Every descriptor is close-on-exec, so programs started
 * by exec do not inherit it.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace jsfx::platform {

EntryKind entry_kind(const std::string& path) {
    struct stat st;
    // ENOTDIR means a parent in the path is not a folder, so nothing can lie there. Other
    // failures, such as a denied search, do not prove absence and give other.
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? EntryKind::missing : EntryKind::other;
    if (S_ISREG(st.st_mode)) return EntryKind::regular;
    if (S_ISDIR(st.st_mode)) return EntryKind::directory;
    if (S_ISCHR(st.st_mode)) return EntryKind::character_device;
    return EntryKind::other;
}

int open_regular_descriptor(const std::string& path, OpenStatus* status) {
    OpenStatus ignored;
    OpenStatus& result = status ? *status : ignored;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // ENXIO is how open answers for a socket, for example, so it counts as a wrong type and
        // not as a refusal.
        result = errno == ENOENT || errno == ENOTDIR ? OpenStatus::missing
                 : errno == ENXIO                   ? OpenStatus::not_regular
                                                    : OpenStatus::unreadable;
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        result = OpenStatus::not_regular;
        return -1;
    }
    result = OpenStatus::opened;
    return fd;
}

ReadFile open_regular_file(const std::string& path, OpenStatus* status) {
    const int fd = open_regular_descriptor(path, status);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    // On success the stream owns the descriptor and fclose closes both. On failure it is still
    // ours to close, and the status, already set to opened, has to be changed.
    if (!f) {
        ::close(fd);
        if (status) *status = OpenStatus::unreadable;
    }
    return ReadFile(f);
}

FileLock::FileLock(const std::string& lock_path, std::chrono::milliseconds bound) {
    fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd_ < 0) return;
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    const auto give_up = std::chrono::steady_clock::now() + bound;
    for (;;) {
        // The deadline is looked at only after a failed try, so a bound of zero still makes one
        // attempt.
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            locked_ = true;
            return;
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= give_up) return;
        const timespec pause{0, 1000000};  // 1 ms
        ::nanosleep(&pause, nullptr);
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

bool write_to_character_device(const std::string& path, const void* data, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
    if (ok) {
        const int flags = ::fcntl(fd, F_GETFL);
        ok = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;  // writes may wait, as for a terminal
    }
    const char* bytes = static_cast<const char*>(data);
    while (ok && size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        // A result of zero counts as failure too, since retrying without progress could loop for
        // ever.
        if (n <= 0) {
            ok = false;
            break;
        }
        // A write may take only part: if 60 of 100 bytes go out, the next round sends the last 40.
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    // The close stands first so that it runs even when ok is already false.
    return ::close(fd) == 0 && ok;
}

}  // namespace jsfx::platform
