// Crash-safe file replacement: write a temporary file beside the target, check every write and the
// close, then rename it over the target. A failure at any step removes the temporary file and leaves
// the old target as it was. Only a regular file (or nothing) is ever replaced: renaming over a device,
// a FIFO or a folder would put a plain file in its place.
#pragma once

#include <cstddef>
#include <string>

namespace jsfx::platform {

// Writes `size` bytes to `path` by temporary file and rename. `temp_path` names the temporary file;
// empty means `path` + ".tmp-<process id>". True when the new file is in place; false, with nothing
// changed, when `path` exists and is not a regular file.
bool write_file_atomically(const std::string& path, const void* data, std::size_t size,
                           const std::string& temp_path = {});

enum class NewFileResult { written, name_taken, failed };

// The same, but the new file never replaces anything: when an entry of the name `path` exists (or
// appears while writing, from another process), nothing is written and the result is name_taken.
NewFileResult write_new_file_atomically(const std::string& path, const void* data, std::size_t size,
                                        const std::string& temp_path);

// Test hook: the next `count` atomic writes fail at `stage` ("open", "write", "close" or "rename").
// Process-wide. Defined only by the tests' fault library (tests/support), which the plug-in does not
// link: without it every stage runs for real.
void inject_atomic_write_failure(const char* stage, int count);

// The seam that library fills: true when the write is to fail at `stage`. Left undefined (null) in
// the plug-in.
bool atomic_write_fails_at(const char* stage) __attribute__((weak, visibility("hidden")));

}  // namespace jsfx::platform
