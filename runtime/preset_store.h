// The preset file store: one file per user-preset slot in a shared folder, so every instance (and every
// later session) sees the same presets.
//
// Layout: <root>/<subfolder>/<NN> <name>.qvpreset, NN = slot + 1 in two digits. A file holds the 8
// bytes "QVRLPRE1", a little-endian uint32 count, then count little-endian doubles, nothing after.
//
// Invariants:
// - preset_mutex is held across each whole save and load, and by the root-folder setter.
// - A file is written under a temporary name unique to the writer (prefix + ".writing" + a suffix that
//   never ends in ".qvpreset") and renamed into place; only after the rename are the slot's other
//   files removed, compared by file identity, so a failed save never loses the slot's preset and a
//   leftover temporary file is never read as a preset.
// - The store does nothing while the root folder is empty.
// - A save holds the folder lock (below) across its file steps, so saves from other processes never
//   interleave with it; a process that holds the lock too long is waited for only a bounded time.
// - An entry named like a slot's preset file that is not a readable preset file (not a regular file, no
//   read permission, another magic, too short) is somebody else's: it is never read, replaced or removed.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "runtime/program.h"

namespace jsfx {

// Sets the root folder of the preset folders (empty: the store does nothing).
void set_preset_folder(const std::string& folder);
std::string preset_folder();

// <root>/<name>: `folder` when given and not empty, else the shared-memory name, else "default"; in it
// / \ : * ? " < > | and zero bytes become '_', and a name "." or ".." becomes "_".
std::string preset_folder_for(const std::string* folder, const std::string& gmem_name);

// "%02d " of slot + 1: "01 " for slot 0, "99 " for slot 98.
std::string preset_slot_prefix(int slot);

// True when `file_name` is longer than the prefix plus 9 characters, begins with `prefix` and ends with
// ".qvpreset".
bool is_preset_file_of(const std::string& file_name, const std::string& prefix);

// The advisory lock that the processes sharing a preset folder (two hosts, a host and its plug-in
// scanner) hold around their file steps: a file in the folder that never looks like a preset file.
inline constexpr const char* preset_folder_lock_name = ".preset-lock";
// How long a process waits for another's lock before it carries on without it rather than hang.
inline constexpr std::chrono::milliseconds preset_folder_lock_bound{1500};

// The folder lock on `folder` while the object lives (nothing when `folder` is empty). `create` makes
// the folder first when it is missing; without it a missing folder is not locked. Never on the audio
// thread.
class PresetFolderLock {
public:
    PresetFolderLock(const std::string& folder, bool create);
    bool locked() const { return lock_ && lock_->locked(); }

private:
    std::optional<platform::FileLock> lock_;
};

// ---- the slot files of one folder, for callers that keep their own bank of slots ----

// One entry of a folder named as a preset file of a slot.
struct PresetEntry {
    std::string name;            // the file name
    bool preset = false;         // a readable preset file: regular, the magic, a whole count
    std::vector<double> values;  // the values that could be read, at most the count asked for
};

// The entries of `folder` that are preset files of slots 0 .. slot_count - 1, per slot in listing order,
// each read (without blocking) up to `max_count` values. A missing or unreadable folder has none.
std::vector<std::vector<PresetEntry>> read_preset_slots(const std::string& folder, int slot_count,
                                                        std::size_t max_count);
std::vector<PresetEntry> read_preset_slot(const std::string& folder, int slot, std::size_t max_count);

// The file name that preset_save gives slot `slot` with the name values `name` (`length` of them).
std::string preset_file_name(int slot, const double* name, std::size_t length);

enum class SlotWrite { written, slot_taken, failed };

// Writes `count` values as the preset file `file_name` of `slot` in `folder` (created when missing).
// `replaceable` names the entries of the slot that this write may replace and then removes: the
// caller's own earlier file of the slot. Any other entry of the slot, or one that appears under the new
// name meanwhile, means the slot belongs to someone else: nothing is written and the result is
// slot_taken.
SlotWrite write_preset_slot(const std::string& folder, int slot, const std::string& file_name,
                            const double* values, std::size_t count, const std::vector<std::string>& replaceable);

// Removes the named entries of `folder` that are preset files; true when none of them is left.
bool remove_preset_entries(const std::string& folder, const std::vector<std::string>& names);

namespace builtins {

// (slot, data offset, count, name offset, name length[, folder string]): writes count values of the
// shared-memory block from the data offset to the slot's file, named from the block's values at the name
// offset; count 0 deletes the slot's files. 1 on success (for a delete: no file of the slot is left),
// else 0: slot outside 0..98, a range past the block, no block, too few arguments, an empty root folder,
// or a failed write.
double preset_save(Program& p, int count, double* const* args);

// (slot, destination offset, maximum count[, folder string]): reads the slot's file into the block at
// the destination offset and zeroes the rest of the maximum count; returns the number of values read,
// 0 when none. A negative slot probes: 0 when the program's preset folder exists, else -1 (also without
// a block or with too few arguments).
double preset_load(Program& p, int count, double* const* args);

}  // namespace builtins
}  // namespace jsfx
