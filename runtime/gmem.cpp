/*
 * Keeps one array of doubles per name for the whole process and ties it to a file. Attaching looks
 * the name up in a registry of weak pointers, creates and loads a block when none is alive, and
 * swaps it into the program, whose scripts then reach values by index. Programs share ownership,
 * so the last release runs the destructor, which saves. One non-recursive mutex covers folder,
 * registry, loading and saving, so a block must not be released while it is held.
 */
#include "runtime/gmem.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <new>

#include "platform/atomic_file.h"
#include "platform/files.h"
#include "runtime/program.h"
#include "runtime/slots.h"

namespace jsfx {

namespace {

struct GMemGlobals {
    std::mutex mutex;
    std::string folder;
    std::map<std::string, std::weak_ptr<GMem>> registry;
};

GMemGlobals& globals() {
    static GMemGlobals* g = new GMemGlobals();  // never destroyed: blocks may be released at exit
    return *g;
}

}  // namespace

// The array starts zeroed. A failed allocation leaves values_ null instead of throwing, and
// loading, saving and indexing each test for that.
GMem::GMem(std::string path) : path_(std::move(path)), values_(new (std::nothrow) double[size]()) {}

GMem::~GMem() {
    if (path_.empty()) return;
    std::lock_guard<std::mutex> lock(globals().mutex);
    save_locked();
}

bool GMem::save_locked() const {
    if (path_.empty() || !values_) return false;
    // Trailing zeros need no storing because a new block starts at 0. If the last non-zero value
    // is at index 9, ten values (80 bytes) are written; an all-zero block gives an empty file.
    std::size_t count = size;
    while (count > 0 && values_[count - 1] == 0.0) --count;  // NaN is not 0, -0.0 is
    return platform::write_file_atomically(path_, values_.get(), count * sizeof(double));
}

void set_gmem_folder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(globals().mutex);
    globals().folder = folder;
}

std::string gmem_folder() {
    std::lock_guard<std::mutex> lock(globals().mutex);
    return globals().folder;
}

std::string gmem_file_name(const std::string& name) {
    if (name.empty()) return "default.gmem";
    std::string out = name;
    for (char& c : out) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_';
        if (!keep) c = '_';
    }
    return out + ".gmem";
}

void Program::attach_gmem(const char* name) {
    gmem_name = name ? name : "";
    std::shared_ptr<GMem> previous;  // released after the mutex, so a final save can take it
    {
        std::lock_guard<std::mutex> lock(globals().mutex);
        std::weak_ptr<GMem>& entry = globals().registry[gmem_name];
        // Null both for a new name and for one whose last holder is gone. Attaching the current
        // name again finds the live block and keeps its values.
        std::shared_ptr<GMem> block = entry.lock();
        if (!block) {
            const std::string path =
                globals().folder.empty() ? std::string() : globals().folder + "/" + gmem_file_name(gmem_name);
            block = std::make_shared<GMem>(path);
            if (!path.empty() && block->values()) {
                // Read under the mutex: the open must not block on whatever the name stands for.
                if (const platform::ReadFile f = platform::open_regular_file(path)) {
                    const std::size_t got = std::fread(block->values(), sizeof(double), GMem::size, f.get());
                    (void)got;  // a short file fills the first values; the rest stay 0
                }
            }
            entry = block;
        }
        previous = std::move(gmem);
        gmem = std::move(block);
    }
}

void Program::save_gmem() {
    std::lock_guard<std::mutex> lock(globals().mutex);
    if (gmem) gmem->save_locked();
}

namespace builtins {

double* gmem(Program& p, double i) {
    double* values = p.gmem ? p.gmem->values() : nullptr;
    if (!values) return &p.dummy;
    const uint32_t s = script::slot_index(i, GMem::size);
    // The result is never null, so callers can read and write through it without a test.
    return s < GMem::size ? &values[s] : &p.dummy;
}

}  // namespace builtins
}  // namespace jsfx
