// Reading the whole user bank from its preset files with one listing of the folder.
//
// A full synchronisation runs under an instance's lock while the audio thread waits (state reads, undo),
// so it must not walk the folder once per slot. The result per slot is the preset store's load of that
// slot: the slot's files in listing order, the first one that gives values wins, the rest of the slot
// is zeroed; a slot with no readable file is freed. Every preset-store call of this program runs under
// the process's bank lock, which the caller holds, so no save of the bank's folder runs meanwhile.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "effect/tolvanek_program.h"
#include "runtime/gmem.h"
#include "runtime/preset_store.h"
#include "runtime/slots.h"

namespace fs = std::filesystem;

namespace {

constexpr char preset_magic[8] = {'Q', 'V', 'R', 'L', 'P', 'R', 'E', '1'};

// The user slot whose preset file this entry is by its name, or -1.
int slot_of_file(const std::string& name, int slots) {
    if (name.size() < 3 || name[0] < '0' || name[0] > '9' || name[1] < '0' || name[1] > '9' || name[2] != ' ')
        return -1;
    const int slot = (name[0] - '0') * 10 + (name[1] - '0') - 1;
    if (slot < 0 || slot >= slots || !jsfx::is_preset_file_of(name, jsfx::preset_slot_prefix(slot))) return -1;
    return slot;
}

// Reads up to `max_count` values of one preset file into `dest`; the number read (0: passed over).
std::size_t read_preset_values(const fs::path& path, double* dest, std::size_t max_count) {
    struct Closer {
        void operator()(FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<FILE, Closer> f(std::fopen(path.c_str(), "rb"));
    if (!f) return 0;
    char header[12];
    if (std::fread(header, 1, sizeof header, f.get()) != sizeof header) return 0;
    if (std::memcmp(header, preset_magic, sizeof preset_magic) != 0) return 0;
    uint32_t stored = 0;
    std::memcpy(&stored, header + 8, sizeof stored);
    const std::size_t wanted = stored < max_count ? stored : max_count;
    return wanted == 0 ? 0 : std::fread(dest, sizeof(double), wanted, f.get());
}

}  // namespace

void TOLVANEK_Program::load_bank_slots_from_files() {
    const int slots = static_cast<int>(num_user);
    const std::size_t length = static_cast<std::size_t>(bank_slot_length());
    std::vector<std::vector<fs::path>> files(static_cast<std::size_t>(slots));
    try {
        const std::string folder = jsfx::preset_folder_for(read_string(ub_folder_string), gmem_name);
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const int slot = slot_of_file(it->path().filename().string(), slots);
            if (slot >= 0) files[static_cast<std::size_t>(slot)].push_back(it->path());
        }
    } catch (const std::exception&) {
        // An unreadable listing leaves the slots without files: they are freed below.
    }

    std::vector<double> values(length);
    for (int s = 0; s < slots; ++s) {
        const double first = bank_slot_address(s);
        std::size_t got = 0;
        for (const fs::path& file : files[static_cast<std::size_t>(s)]) {
            got = read_preset_values(file, values.data(), length);
            if (got > 0) break;
        }
        if (got == 0) {
            bank_value(first) = 0;
            continue;
        }
        for (std::size_t i = 0; i < length; ++i)
            jsfx::script::store_shared(bank_value(first + static_cast<double>(i)), i < got ? values[i] : 0.0);
    }
}
