// Forked children for tests that need a second process (two hosts on one folder) or other privileges.
// Each child runs its body with a time limit (alarm) and reports through its exit code, so a hang in
// the child ends as a failure of the test, not as a hung test run.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <utility>
#include <vector>

namespace tolvanek_test {

class ChildProcess {
public:
    // Forks; the child waits for start() (or for the object to go), then runs body() and exits with its
    // result. `seconds` limits the child's whole life.
    template <class Body>
    ChildProcess(Body body, unsigned seconds) {
        int gate[2];
        if (::pipe(gate) != 0) return;
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(gate[1]);
            // The gates of children forked before this one: held open here, they would keep those
            // children waiting until this one ends, and the children would run one after the other.
            for (int other : open_gates()) ::close(other);
            ::alarm(seconds);
            char byte;
            while (::read(gate[0], &byte, 1) < 0) {
            }
            ::close(gate[0]);
            ::_exit(body());
        }
        ::close(gate[0]);
        gate_ = gate[1];
        open_gates().push_back(gate_);
    }
    ~ChildProcess() {
        start();
        wait();
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void start() {
        if (gate_ < 0) return;
        std::erase(open_gates(), gate_);
        ::close(gate_);
        gate_ = -1;
    }
    // The child's exit code; 128 + the signal when it was killed (SIGALRM: it ran out of time); -1 when
    // the fork failed.
    int wait() {
        start();
        if (pid_ <= 0) return -1;
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0) {
        }
        pid_ = 0;
        result_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return result_;
    }

private:
    // The write ends of the gates of children not started yet.
    static std::vector<int>& open_gates() {
        static std::vector<int> gates;
        return gates;
    }

    pid_t pid_ = -1;
    int gate_ = -1;
    int result_ = -1;
};

// The exit code of a child that could not drop its privileges: the test skips.
inline constexpr int cannot_drop_privileges = 77;

// In a child that runs as root: becomes the user "nobody" (65534), so that file permissions apply.
inline bool drop_privileges() {
    if (::geteuid() != 0) return true;
    return ::setgid(65534) == 0 && ::setuid(65534) == 0 && ::geteuid() == 65534;
}

}  // namespace tolvanek_test
