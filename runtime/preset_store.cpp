/*
 * Stores ranges of a program's shared memory block as preset files, one folder per preset group
 * and a numbered name prefix per slot. Saving builds the whole file in memory, writes it through a
 * temporary name and only then removes the slot's older files; loading takes the first file of the
 * slot that yields values. A file counts as a preset by its header, not its name, and entries
 * without that header are neither overwritten by a script's save nor deleted. The script built-ins
 * hold the global mutex from reading the root folder until their file work is done.
 */
#include "runtime/preset_store.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "runtime/int_conversions.h"
#include "runtime/gmem.h"
#include "runtime/slots.h"

namespace jsfx {

namespace {

namespace fs = std::filesystem;

// Counts and values are copied to and from files as raw bytes, so the byte order of the machine is
// the byte order of the format.
static_assert(std::endian::native == std::endian::little, "preset files hold little-endian values");

constexpr char magic[8] = {'Q', 'V', 'R', 'L', 'P', 'R', 'E', '1'};
// The 8 magic bytes followed by a 32-bit value count.
constexpr std::size_t header_size = 12;
constexpr const char* extension = ".qvpreset";
// File names carry slot + 1 in two digits, so slot 98 ("99 ") is the last that fits.
constexpr int max_slot = 98;
constexpr uint64_t block_size = GMem::size;

struct PresetGlobals {
    std::mutex mutex;  // preset_mutex
    std::string folder;
};

PresetGlobals& globals() {
    static PresetGlobals* g = new PresetGlobals();  // never destroyed: saves may run during exit
    return *g;
}

bool replaced_in_names(char c) {
    return c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
           c == '|' || c == '\0';
}

// The preset name from the block's values: one character per value, at most `length`, up to the first
// value of 0 or less; characters outside 32..126 and those not allowed in names become '_'; trailing
// blanks and dots are cut; nothing left gives "User <slot + 1>".
std::string preset_name(const double* values, uint64_t offset, uint64_t length, int slot) {
    std::string name;
    for (uint64_t i = 0; i < length; ++i) {
        // Fractions are dropped and NaN becomes 0, so NaN or a value such as 0.5 ends the name
        // just as 0 does.
        const int32_t c = args::to_int32(script::load_shared(values[offset + i]));
        if (c <= 0) break;
        // The range test comes first, so the cast to char only sees 32 to 126. The codes of "A/B.
        // " give "A_B. ", which the trimming below turns into "A_B".
        const bool plain = c >= 32 && c <= 126 && !replaced_in_names(static_cast<char>(c));
        name.push_back(plain ? static_cast<char>(c) : '_');
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    return name.empty() ? "User " + std::to_string(slot + 1) : name;
}

// A temporary name no other writer uses: the slot's prefix, ".writing" and a random hex suffix.
std::string temporary_name(const std::string& prefix) {
    // The counter separates names made within this process; the seed and the clock separate those
    // of different processes. If no random device is available the seed is 0 and the clock and
    // counter remain.
    static std::atomic<uint64_t> counter{0};
    static const uint64_t seed = [] {
        try {
            std::random_device device;
            return (uint64_t{device()} << 32) ^ device();
        } catch (const std::exception&) {
            return uint64_t{0};
        }
    }();
    const uint64_t now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // Room for a dash, 16 hex digits, a dash, up to 20 decimal digits and the terminator: 39
    // bytes.
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, "-%016llx-%llu", static_cast<unsigned long long>(seed ^ now),
                  static_cast<unsigned long long>(counter.fetch_add(1)));
    // The name does not end in the preset extension, so a leftover temporary file is never listed
    // as one of the slot's presets.
    return prefix + ".writing" + suffix;
}

// The entries of `folder` named as the slot's preset files (none when it is missing or unreadable).
std::vector<fs::path> files_of_slot(const std::string& folder, const std::string& prefix) {
    std::vector<fs::path> found;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // An error while listing ends the loop and the entries found so far are returned. They come in
    // directory order, which is not sorted.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (is_preset_file_of(it->path().filename().string(), prefix)) found.push_back(it->path());
    }
    return found;
}

// Reads one entry: whether it is a readable preset file, and up to `max_count` of its values.
PresetEntry read_entry(const fs::path& path, uint64_t max_count) {
    PresetEntry entry;
    entry.name = path.filename().string();
    const platform::ReadFile f = platform::open_regular_file(path.string());
    if (!f) return entry;
    unsigned char header[header_size];
    if (std::fread(header, 1, header_size, f.get()) != header_size) return entry;
    if (std::memcmp(header, magic, sizeof magic) != 0) return entry;
    // Set as soon as the header matches, so a file cut short after it still counts as a preset and
    // just yields fewer values.
    entry.preset = true;
    uint32_t stored = 0;
    std::memcpy(&stored, header + sizeof magic, sizeof stored);
    // The caller's limit bounds the allocation, whatever count the header claims: 100 stored
    // values with a limit of 64 read 64.
    entry.values.resize(stored < max_count ? stored : max_count);
    const std::size_t got =
        entry.values.empty() ? 0 : std::fread(entry.values.data(), sizeof(double), entry.values.size(), f.get());
    // Shrinks to the values really read, so a short file leaves no made-up zeros at the end.
    entry.values.resize(got);
    return entry;
}

// A limit of 0 reads the header alone. Anything that cannot be opened as a regular file is no
// preset.
bool is_preset_entry(const fs::path& path) { return read_entry(path, 0).preset; }

// The arguments both built-ins share: the program's block (null without one) and the folder string.
const std::string* folder_argument(const Program& p, int count, double* const* args, int at) {
    return count > at ? p.read_string(*args[at]) : nullptr;
}

double* block_values(const Program& p) { return p.gmem ? p.gmem->values() : nullptr; }

std::vector<unsigned char> file_bytes(const double* values, uint64_t count) {
    // Three values make 12 + 24 = 36 bytes. The values start at offset 12, which is not a multiple
    // of 8, so they are copied bytewise rather than through a double pointer.
    std::vector<unsigned char> bytes(header_size + count * sizeof(double));
    std::memcpy(bytes.data(), magic, sizeof magic);
    const auto n = static_cast<uint32_t>(count);
    std::memcpy(bytes.data() + sizeof magic, &n, sizeof n);
    for (uint64_t i = 0; i < count; ++i) {
        // Other programs may change the block meanwhile; each value is loaded once through
        // load_shared and the file is written from this copy.
        const double v = script::load_shared(values[i]);
        std::memcpy(bytes.data() + header_size + i * sizeof(double), &v, sizeof v);
    }
    return bytes;
}

// Removes the slot's preset files other than `keep`. Identity, not name, decides what is the new file,
// so a case-insensitive folder never loses it; entries that are no preset files stay.
void remove_older_files(const std::string& folder, const std::string& prefix, const fs::path& keep,
                        const std::vector<std::string>* only) {
    for (const fs::path& other : files_of_slot(folder, prefix)) {
        std::error_code ec;
        // If the comparison itself fails the entry is kept, since it might be the file just
        // written.
        if (fs::equivalent(other, keep, ec) || ec) continue;
        // With a list given, files the caller did not name stay, even if they are presets of this
        // slot.
        if (only && std::find(only->begin(), only->end(), other.filename().string()) == only->end()) continue;
        if (is_preset_entry(other)) fs::remove(other, ec);
    }
}

bool save_values(const std::string& folder, const std::string& prefix, const std::string& final_name,
                 const double* values, uint64_t offset, uint64_t count) {
    const fs::path final_path = fs::path(folder) / final_name;
    std::error_code ec;
    // Refuses to replace an entry that is not a preset. symlink_status looks at the link itself,
    // so a link to a missing target also counts as present.
    if (fs::exists(fs::symlink_status(final_path, ec)) && !is_preset_entry(final_path)) return false;
    platform::make_folders(folder);  // a failure shows when the temporary file does not open
    const std::vector<unsigned char> bytes = file_bytes(values + offset, count);
    const fs::path temp_path = fs::path(folder) / temporary_name(prefix);
    if (!platform::write_file_atomically(final_path.string(), bytes.data(), bytes.size(), temp_path.string()))
        return false;
    remove_older_files(folder, prefix, final_path, nullptr);  // the new file is in place: older names can go
    return true;
}

// Removes the slot's preset files; true when no entry of the slot is left.
bool delete_values(const std::string& folder, const std::string& prefix) {
    for (const fs::path& file : files_of_slot(folder, prefix)) {
        std::error_code ec;
        if (is_preset_entry(file)) fs::remove(file, ec);
    }
    // Lists the folder again instead of counting removals: a slot that was already empty gives
    // true, and an entry that could not be removed or is no preset gives false.
    return files_of_slot(folder, prefix).empty();
}

// Reads one preset file into the block; the number of values read (0: the file is passed over).
uint64_t load_file(const fs::path& path, double* values, uint64_t offset, uint64_t max_count) {
    // The file is read completely before the first store, so a file that yields nothing leaves the
    // block untouched.
    const PresetEntry entry = read_entry(path, max_count);
    for (std::size_t i = 0; i < entry.values.size(); ++i) script::store_shared(values[offset + i], entry.values[i]);
    return entry.values.size();
}

}  // namespace

void set_preset_folder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(globals().mutex);
    globals().folder = folder;
}

std::string preset_folder() {
    std::lock_guard<std::mutex> lock(globals().mutex);
    return globals().folder;
}

namespace {
// Takes the root as an argument because callers may already hold the mutex, which preset_folder
// would try to lock a second time. The folder is the script's string if not empty, else the gmem
// name, else "default".
std::string folder_for_locked(const std::string& root, const std::string* folder, const std::string& gmem_name) {
    std::string name = folder && !folder->empty() ? *folder : !gmem_name.empty() ? gmem_name : "default";
    for (char& c : name)
        if (replaced_in_names(c)) c = '_';
    // Both names consist of allowed characters but would mean the root itself or its parent.
    if (name == "." || name == "..") name = "_";
    return (fs::path(root) / name).string();
}
}  // namespace

std::string preset_folder_for(const std::string* folder, const std::string& gmem_name) {
    return folder_for_locked(preset_folder(), folder, gmem_name);
}

// Slot 0 gives "01 " and slot 98 gives "99 ". Widening before the addition keeps the largest int
// from overflowing, and the trailing space keeps "10 " from matching a name that starts with "100
// ".
std::string preset_slot_prefix(int slot) {
    char text[24];
    std::snprintf(text, sizeof text, "%02lld ", static_cast<long long>(slot) + 1);
    return text;
}

bool is_preset_file_of(const std::string& file_name, const std::string& prefix) {
    const std::size_t ext = std::strlen(extension);
    // The strict comparison requires at least one character between prefix and extension, so the
    // two can never overlap.
    return file_name.size() > prefix.size() + ext && file_name.compare(0, prefix.size(), prefix) == 0 &&
           file_name.compare(file_name.size() - ext, ext, extension) == 0;
}

// lock_ stays empty when the folder is unnamed or is not a directory. Without `create` a missing
// folder is not made, so deleting from one leaves no empty folder behind.
PresetFolderLock::PresetFolderLock(const std::string& folder, bool create) {
    if (folder.empty()) return;
    if (create) platform::make_folders(folder);
    if (platform::entry_kind(folder) != platform::EntryKind::directory) return;
    lock_.emplace((fs::path(folder) / preset_folder_lock_name).string(), preset_folder_lock_bound);
}

// Sorts all slots in one pass over the folder instead of listing it once per slot. Entries with a
// fitting name but no preset header are included too, with `preset` false.
std::vector<std::vector<PresetEntry>> read_preset_slots(const std::string& folder, int slot_count,
                                                        std::size_t max_count) {
    std::vector<std::vector<PresetEntry>> slots(static_cast<std::size_t>(std::max(slot_count, 0)));
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() < 3 || name[0] < '0' || name[0] > '9' || name[1] < '0' || name[1] > '9' || name[2] != ' ')
            continue;
        // "07 " is slot 6; "00 " gives -1 and is skipped by the next test.
        const int slot = (name[0] - '0') * 10 + (name[1] - '0') - 1;
        if (slot < 0 || slot >= slot_count || !is_preset_file_of(name, preset_slot_prefix(slot))) continue;
        slots[static_cast<std::size_t>(slot)].push_back(read_entry(it->path(), max_count));
    }
    return slots;
}

std::vector<PresetEntry> read_preset_slot(const std::string& folder, int slot, std::size_t max_count) {
    std::vector<PresetEntry> entries;
    for (const fs::path& file : files_of_slot(folder, preset_slot_prefix(slot)))
        entries.push_back(read_entry(file, max_count));
    return entries;
}

std::string preset_file_name(int slot, const double* name, std::size_t length) {
    return preset_slot_prefix(slot) + preset_name(name, 0, length, slot) + extension;
}

// Writes only if every entry now in the slot is in `replaceable`, the names the caller agrees to
// lose. It takes neither the mutex nor a PresetFolderLock itself, and exceptions come back as
// `failed`.
SlotWrite write_preset_slot(const std::string& folder, int slot, const std::string& file_name, const double* values,
                            std::size_t count, const std::vector<std::string>& replaceable) {
    auto is_replaceable = [&replaceable](const std::string& name) {
        return std::find(replaceable.begin(), replaceable.end(), name) != replaceable.end();
    };
    try {
        const std::string prefix = preset_slot_prefix(slot);
        for (const fs::path& entry : files_of_slot(folder, prefix))
            if (!is_replaceable(entry.filename().string())) return SlotWrite::slot_taken;
        platform::make_folders(folder);
        const std::vector<unsigned char> bytes = file_bytes(values, count);
        const fs::path final_path = fs::path(folder) / file_name;
        const std::string temp = (fs::path(folder) / temporary_name(prefix)).string();
        // A listed name may be overwritten. Any other name must be new, so a file that appeared
        // under it after the listing above is reported as slot_taken and not replaced.
        if (is_replaceable(file_name)) {
            if (!platform::write_file_atomically(final_path.string(), bytes.data(), bytes.size(), temp))
                return SlotWrite::failed;
        } else {
            switch (platform::write_new_file_atomically(final_path.string(), bytes.data(), bytes.size(), temp)) {
                case platform::NewFileResult::written: break;
                case platform::NewFileResult::name_taken: return SlotWrite::slot_taken;
                case platform::NewFileResult::failed: return SlotWrite::failed;
            }
        }
        remove_older_files(folder, prefix, final_path, &replaceable);
        return SlotWrite::written;
    } catch (const std::exception&) {
        return SlotWrite::failed;
    }
}

// True when none of the names exists afterwards, including those that were gone before. An entry
// that is no preset is left in place and makes the result false.
bool remove_preset_entries(const std::string& folder, const std::vector<std::string>& names) {
    bool all_gone = true;
    for (const std::string& name : names) {
        const fs::path path = fs::path(folder) / name;
        std::error_code ec;
        if (is_preset_entry(path)) fs::remove(path, ec);
        if (fs::exists(fs::symlink_status(path, ec))) all_gone = false;
    }
    return all_gone;
}

namespace builtins {

double preset_save(Program& p, int count, double* const* args) {
    const double* values = block_values(p);
    if (count < 5 || !values) return 0.0;
    const int32_t slot = args::to_int32(*args[0]);
    const uint64_t data_offset = args::index_arg(*args[1], script::slot_epsilon);
    const uint64_t value_count = args::index_arg(*args[2], script::slot_epsilon);
    const uint64_t name_offset = args::index_arg(*args[3], script::slot_epsilon);
    const uint64_t name_length = args::index_arg(*args[4], script::slot_epsilon);
    // index_arg gives at most 2^32 - 1, so these 64-bit sums cannot wrap. A range may end exactly
    // at the block's end.
    if (slot < 0 || slot > max_slot || data_offset + value_count > block_size ||
        name_offset + name_length > block_size)
        return 0.0;
    try {
        const std::string name = preset_name(values, name_offset, name_length, slot);
        const std::string* folder_string = folder_argument(p, count, args, 5);
        // Held until return, so the root folder cannot change and no other script save or load of
        // this process can run in between. The folder lock is taken after it and released before
        // it.
        std::lock_guard<std::mutex> lock(globals().mutex);
        if (globals().folder.empty()) return 0.0;
        const std::string folder = folder_for_locked(globals().folder, folder_string, p.gmem_name);
        const std::string prefix = preset_slot_prefix(slot);
        const PresetFolderLock folder_lock(folder, value_count > 0);
        // Saving zero values is the delete command; the folder lock above was then taken without
        // creating the folder.
        if (value_count == 0) return delete_values(folder, prefix) ? 1.0 : 0.0;
        return save_values(folder, prefix, prefix + name + extension, values, data_offset, value_count) ? 1.0 : 0.0;
    } catch (const std::exception&) {
        return 0.0;
    }
}

double preset_load(Program& p, int count, double* const* args) {
    // A negative slot asks only whether the preset folder exists: 0 for yes, -1 for no. This is
    // worked out before the other checks so that a refused probe also answers -1; -0.5 truncates
    // to 0 and is an ordinary load.
    const bool probe = count >= 1 && args::to_int32(*args[0]) < 0;
    const double refusal = probe ? -1.0 : 0.0;
    double* values = block_values(p);
    if (count < 3 || !values) return refusal;
    const int32_t slot = args::to_int32(*args[0]);
    const uint64_t offset = args::index_arg(*args[1], script::slot_epsilon);
    const uint64_t max_count = args::index_arg(*args[2], script::slot_epsilon);
    try {
        const std::string* folder_string = folder_argument(p, count, args, 3);
        std::lock_guard<std::mutex> lock(globals().mutex);
        if (globals().folder.empty()) return refusal;
        const std::string folder = folder_for_locked(globals().folder, folder_string, p.gmem_name);
        if (probe) {
            std::error_code ec;
            return fs::is_directory(folder, ec) ? 0.0 : -1.0;
        }
        if (offset + max_count > block_size) return 0.0;
        for (const fs::path& file : files_of_slot(folder, preset_slot_prefix(slot))) {
            const uint64_t got = load_file(file, values, offset, max_count);
            // A file that is no preset or holds no values is passed over and the slot's next file
            // is tried.
            if (got == 0) continue;
            // Clears the rest of the requested range so no earlier values remain: with 4 values
            // read and 10 asked for, positions 4 to 9 become 0.
            for (uint64_t i = got; i < max_count; ++i) script::store_shared(values[offset + i], 0.0);
            return static_cast<double>(got);
        }
        return 0.0;
    } catch (const std::exception&) {
        return refusal;
    }
}

}  // namespace builtins
}  // namespace jsfx
