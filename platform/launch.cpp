/*
 * Starts helper programs and collects their results. Both public launchers go through spawn, which
 * builds the argument and environment arrays and sets up descriptors and signals. spawn_detached
 * records the pid in a mutex-guarded list that reap_children later polls, while run_and_read
 * drains a pipe and waits for its own child. program_on_path starts nothing and merely searches
 * the PATH folders.
 */
#include "platform/launch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

extern char** environ;

namespace jsfx::platform {

namespace {

// Guards detached_children. It is not recursive, so spawn_detached calls reap_children before
// taking it.
std::mutex children_mutex;
std::vector<pid_t> detached_children;

// The host's environment without LD_LIBRARY_PATH (pointers into `environ`, valid until it changes).
std::vector<char*> child_environment() {
    std::vector<char*> env;
    // The 16 compared characters include the "=", so a longer name such as LD_LIBRARY_PATH_64 is
    // kept.
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "LD_LIBRARY_PATH=", 16) != 0) env.push_back(*e);
    env.push_back(nullptr);
    return env;
}

// posix_spawnp with fds above 2 closed; `stdout_fd` >= 0 becomes the child's standard output.
bool spawn(const std::vector<std::string>& argv, int stdout_fd, pid_t& pid) {
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<char*> args;
    // The pointers refer to argv's own strings, which outlive the spawn call.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env = child_environment();
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    bool ok = true;
    if (stdout_fd >= 0) ok = posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1) == 0;
    // This must follow the dup2: file actions run in order, and closing first would lose
    // stdout_fd.
    if (ok) ok = posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    posix_spawnattr_t attr;
    if (ok && posix_spawnattr_init(&attr) == 0) {
        // The child starts with default signal dispositions even where the host ignores some.
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigdefault(&attr, &all);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr, &none);
        // Without these flags the two signal sets above are ignored. The empty mask keeps signals
        // blocked in the calling thread from staying blocked in the child.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        ok = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), env.data()) == 0;
        posix_spawnattr_destroy(&attr);
    } else {
        ok = false;
    }
    posix_spawn_file_actions_destroy(&actions);
    return ok;
}

}  // namespace

bool spawn_detached(const std::vector<std::string>& argv) {
    reap_children();
    pid_t pid = 0;
    if (!spawn(argv, -1, pid)) return false;
    std::lock_guard<std::mutex> lock(children_mutex);
    try {
        detached_children.push_back(pid);
    } catch (...) {
        // Unrecorded: the child becomes a zombie until the host exits, which is harmless.
    }
    return true;
}

int reap_children() {
    std::lock_guard<std::mutex> lock(children_mutex);
    for (auto it = detached_children.begin(); it != detached_children.end();) {
        int status = 0;
        // Each pid is waited for by itself, because waiting for any child would also take exit
        // statuses that belong to the host. 0 means still running.
        const pid_t r = waitpid(*it, &status, WNOHANG);
        // ECHILD: the host ignores SIGCHLD and the system reaped it already.
        if (r == *it || (r < 0 && errno == ECHILD))
            it = detached_children.erase(it);
        else
            ++it;
    }
    return static_cast<int>(detached_children.size());
}

bool run_and_read(const std::vector<std::string>& argv, std::string& output) {
    output.clear();
    int fds[2];
    // Close-on-exec keeps the pipe out of programs started by other threads; the dup2 copy in our
    // child does not carry the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    pid_t pid = 0;
    const bool started = spawn(argv, fds[1], pid);
    // The parent's write end must be closed, or read would never report end of file.
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        return false;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            try {
                output.append(buffer, static_cast<std::size_t>(n));
            } catch (...) {
                break;
            }
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    // Closed before waiting: if the loop stopped early, a child still writing would block on a
    // full pipe and waitpid would never return.
    close(fds[0]);
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    // With SIGCHLD ignored the exit status is lost, so having printed something counts as success.
    if (r < 0) return errno == ECHILD && !output.empty();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool program_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path || name.empty() || name.find('/') != std::string::npos) return false;
    std::string folders = path;
    std::size_t start = 0;
    // The <= lets an empty last entry count: "/bin:" checks /bin and then the current folder.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        if (access((folder + "/" + name).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace jsfx::platform
