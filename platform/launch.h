// Starting helper programs from inside a host: the web browser (xdg-open) and the file chooser
// (zenity). Children are started with posix_spawn and an argument array (no shell, no fork of the
// host's memory), with every descriptor above 2 closed and without the host's LD_LIBRARY_PATH, which
// bundled hosts point at private libraries that break the helpers.
//
// [UI thread] No SIGCHLD handler is installed; detached children are reaped by reap_children.
#pragma once

#include <string>
#include <vector>

namespace jsfx::platform {

// Starts argv[0] (looked up on PATH) with the arguments and does not wait for it. False when it could
// not be started.
bool spawn_detached(const std::vector<std::string>& argv);

// Reaps detached children that have ended, without waiting. Answers how many are still running.
int reap_children();

// Runs argv[0] with the arguments, reads its standard output to the end and waits for it. False when it
// could not be started or did not exit with status 0.
bool run_and_read(const std::vector<std::string>& argv, std::string& output);

// True when `name` is an executable file in one of PATH's folders.
bool program_on_path(const std::string& name);

}  // namespace jsfx::platform
