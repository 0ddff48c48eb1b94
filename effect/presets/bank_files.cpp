// The user bank's preset files: reading the whole bank with one listing of the folder, and publishing
// one slot without ever losing a file that is not this bank's to replace.
//
// A full synchronisation runs under an instance's lock while the audio thread waits (state reads, undo),
// so it must not walk the folder once per slot. Per slot the first file that gives valid values wins and
// the rest of the slot is zeroed; a slot with no such file is freed in the bank. A slot's files belong
// to this bank only while they hold what the bank holds for the slot: a file another process wrote, an
// unreadable or foreign file, or anything that is not a regular file keeps its slot taken. It is never
// written over or removed, and a preset meant for that slot goes to the next free one. Every call here
// runs under the process's bank lock (and, for the file steps, the folder lock), which the caller holds.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "effect/tolvanek_program.h"
#include "runtime/gmem.h"
#include "runtime/preset_store.h"
#include "runtime/slots.h"

namespace {

constexpr std::size_t slot_values = 86;

// The values of one file as a whole slot (zero-filled), or nothing when they cannot be taken in.
bool slot_from_entry(const jsfx::PresetEntry& entry, std::vector<double>& slot) {
    if (!entry.preset || entry.values.empty()) return false;
    slot.assign(slot_values, 0.0);
    std::copy(entry.values.begin(), entry.values.end(), slot.begin());
    return true;
}

}  // namespace

std::string TOLVANEK_Program::bank_folder() {
    if (!folder_of_locked_bank.empty()) return folder_of_locked_bank;
    if (jsfx::preset_folder().empty()) return {};
    try {
        return jsfx::preset_folder_for(read_string(ub_folder_string), gmem_name);
    } catch (const std::exception&) {
        return {};
    }
}

void TOLVANEK_Program::load_bank_slots_from_files() {
    const int slots = static_cast<int>(num_user);
    std::vector<std::vector<jsfx::PresetEntry>> files;
    try {
        files = jsfx::read_preset_slots(bank_folder(), slots, slot_values);
    } catch (const std::exception&) {
        files.assign(static_cast<std::size_t>(slots), {});  // no listing: the slots are freed below
    }
    files.resize(static_cast<std::size_t>(slots));

    std::vector<double> values;
    for (int s = 0; s < slots; ++s) {
        const double first = bank_slot_address(s);
        bool taken = false;
        for (const jsfx::PresetEntry& entry : files[static_cast<std::size_t>(s)]) {
            if (slot_from_entry(entry, values) && hold_slot_in_range(values.data())) {
                taken = true;
                break;
            }
        }
        if (!taken) {
            bank_value(first) = 0;
            continue;
        }
        for (std::size_t i = 0; i < slot_values; ++i)
            jsfx::script::store_shared(bank_value(first + static_cast<double>(i)), values[i]);
    }
}

jsfx::SlotWrite TOLVANEK_Program::publish_bank_slot(double slot, const double* before) {
    const std::string folder = bank_folder();
    if (folder.empty()) return jsfx::SlotWrite::failed;
    const int s = static_cast<int>(slot);
    try {
        // The files that hold what the bank held: this bank's own, which the new state may replace.
        std::vector<std::string> own;
        if (before && before[0] > 0) {
            std::vector<double> values;
            for (const jsfx::PresetEntry& entry : jsfx::read_preset_slot(folder, s, slot_values))
                if (slot_from_entry(entry, values) && hold_slot_in_range(values.data()) &&
                    std::equal(values.begin(), values.end(), before))
                    own.push_back(entry.name);
        }
        const double* values = bank_slot_values(slot);
        if (!values) return jsfx::SlotWrite::failed;
        if (!(values[0] > 0))
            return jsfx::remove_preset_entries(folder, own) ? jsfx::SlotWrite::written : jsfx::SlotWrite::failed;
        const std::string name = jsfx::preset_file_name(s, values + static_cast<std::size_t>(ub_len0),
                                                        static_cast<std::size_t>(ub_len1));
        return jsfx::write_preset_slot(folder, s, name, values, slot_values, own);
    } catch (const std::exception&) {
        return jsfx::SlotWrite::failed;
    }
}
