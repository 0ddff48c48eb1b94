// Shared memory blocks: named arrays of 1,048,576 doubles shared by every program of the process that
// attaches the same name, loaded from "<folder>/<name>.gmem" on first attach and written back when the
// last holder lets go (and on save_gmem).
//
// Locking: gmem_mutex guards the folder, the registry, attaching, saving and the final save in the
// destructor, so a new attach never reads a file that a release is still writing. No code path lets a
// block go while holding the mutex. The values themselves are shared without a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace jsfx {

class Program;

class GMem {
public:
    static constexpr std::size_t size = 1048576;

    explicit GMem(std::string path);
    ~GMem();
    GMem(const GMem&) = delete;
    GMem& operator=(const GMem&) = delete;

    const std::string& path() const { return path_; }
    double* values() { return values_.get(); }
    // Writes the values up to the last non-zero one; false when the file could not be written.
    // The caller holds gmem_mutex.
    bool save_locked() const;

private:
    std::string path_;                  // empty: neither loaded nor saved
    std::unique_ptr<double[]> values_;  // null when the allocation failed
};

// Sets the folder of the block files (empty: blocks live in memory only).
void set_gmem_folder(const std::string& folder);
std::string gmem_folder();

// The file name of a block: letters, digits, '-' and '_' kept, other bytes '_'; "" gives "default".
std::string gmem_file_name(const std::string& name);

namespace builtins {
// The address of value i of the program's block (i + 1e-5 truncated, 0 or less as 0); the spare slot
// when i is out of range or no block is attached.
double* gmem(Program& p, double i);
}  // namespace builtins

}  // namespace jsfx
