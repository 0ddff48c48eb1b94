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
#pragma once

#include <string>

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
