// The user-preset bank: 98 slots of 86 values (snapshot row, 64 name values, extension row) from index
// 1016 of the shared-memory block, magic 7343 at 1000, revision counter at 1001. Each used slot is also
// one preset file in the "TOLVANEK" subfolder of the preset folder, so presets outlive the process.
//
// Invariants:
// - After a synchronisation or a reload, this instance's user rows 2..99, names and extension rows
//   equal the bank, and `ub_seen_rev` is the bank's revision.
// - Every change of the bank raises the revision, which tells the other instances to reload.
// - sync, save and the poll's reload each hold the process's bank lock (bank_lock.h) from start to end;
//   the file steps of sync and save also hold the folder lock, shared with other processes.
// - The bank holds only valid slots: every value finite, slider values inside their ranges. Rows are
//   checked where they come in (state rows, preset files, the block itself), so the comparisons of the
//   merge only ever see finite values.
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "effect/presets/bank_lock.h"
#include "effect/tolvanek_program.h"
#include "platform/files.h"
#include "runtime/gmem.h"
#include "runtime/slots.h"

using jsfx::script::eq;
using jsfx::script::mem;
using jsfx::script::ne;
using jsfx::script::truth;

namespace {

constexpr int user_slots = 98;

// A user slot that an operation may touch: a whole number 0..97.
bool is_user_slot(double slot) { return slot >= 0 && slot < user_slots && slot == static_cast<int>(slot); }

}  // namespace

void TOLVANEK_Program::init_user_bank() {
    copy_string(ub_folder_string, product_literal);
    user_name_len = 64;
    user_names = 7900000;
    if (!truth(names_ready)) {
        names_ready = 1;
        clear_memory_run(user_names, 98 * 64);
        name_saved_slot = -1;
        name_edit_slot = -1;
    }
    ub_gmem = 1000;
    ub_magic = 7343;
    ub_n = num_user;
    ub_len0 = 12;
    ub_step0 = 12;
    ub_base0 = snaps + 2 * 12;
    ub_len1 = 64;
    ub_step1 = 64;
    ub_base1 = user_names;
    ub_len2 = 10;
    ub_step2 = 10;
    ub_base2 = snapx + 2 * 10;
    ub_len3 = 0;
    ub_name_seg = 1;
}

double& TOLVANEK_Program::bank_value(double index) { return *jsfx::builtins::gmem(*this, index); }

double* TOLVANEK_Program::bank_slot_values(double slot) {
    double* values = gmem ? gmem->values() : nullptr;
    if (!values || !is_user_slot(slot)) return nullptr;
    return values + static_cast<std::size_t>(bank_slot_address(slot));
}

void TOLVANEK_Program::free_invalid_bank_slots() {
    for (int s = 0; s < user_slots; ++s) {
        double* slot = bank_slot_values(s);
        if (!slot) return;
        if (slot[0] > 0 && !hold_slot_in_range(slot)) slot[0] = 0;
    }
}

double TOLVANEK_Program::bank_slot_length() { return ub_len0 + ub_len1 + ub_len2 + ub_len3; }

double TOLVANEK_Program::bank_slot_address(double slot) { return ub_gmem + 16 + slot * bank_slot_length(); }

double TOLVANEK_Program::bank_slot_used(double slot) {
    return jsfx::script::as_bool(bank_value(bank_slot_address(slot)) > 0);
}

double TOLVANEK_Program::segment_length(double segment) {
    if (eq(segment, 0)) return ub_len0;
    if (eq(segment, 1)) return ub_len1;
    if (eq(segment, 2)) return ub_len2;
    return ub_len3;
}

double TOLVANEK_Program::segment_offset(double segment) {
    double offset = 0;
    for (int g = 0; g < segment; ++g) offset += segment_length(g);
    return offset;
}

double TOLVANEK_Program::segment_row_address(double segment, double local_slot) {
    if (eq(segment, 0)) return ub_base0 + local_slot * ub_step0;
    if (eq(segment, 1)) return ub_base1 + local_slot * ub_step1;
    if (eq(segment, 2)) return ub_base2 + local_slot * ub_step2;
    return ub_base3 + local_slot * ub_step3;
}

double TOLVANEK_Program::user_row_used(double local_slot) {
    return jsfx::script::as_bool(mem(*this, ub_base0 + 12 * local_slot) > 0);
}

double TOLVANEK_Program::approx_equal(double a, double b) {
    return jsfx::script::as_bool(std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b)));
}

void TOLVANEK_Program::copy_bank_slot(double local_slot, double bank_slot, double local_to_bank) {
    const double slot_index = bank_slot_address(bank_slot);
    for (int g = 0; g <= 3; ++g) {
        const double local = segment_row_address(g, local_slot);
        const double bank = slot_index + segment_offset(g);
        const int32_t length = jsfx::script::loop_count(segment_length(g));
        for (int32_t j = 0; j < length; ++j) {
            if (truth(local_to_bank))
                bank_value(bank + j) = mem(*this, local + j);
            else
                mem(*this, local + j) = bank_value(bank + j);
        }
    }
}

double TOLVANEK_Program::bank_slot_equals_row(double local_slot, double bank_slot) {
    const double slot_index = bank_slot_address(bank_slot);
    for (int g = 0; g <= 3; ++g) {
        const double local = segment_row_address(g, local_slot);
        const double bank = slot_index + segment_offset(g);
        // A missing extension row is no part of its preset (the serialize section leaves it out): zeros.
        const bool local_counts = g != 2 || extension_row_exists(&mem(*this, local));
        const bool bank_counts = g != 2 || extension_row_exists(&bank_value(bank));
        const int32_t length = jsfx::script::loop_count(segment_length(g));
        for (int32_t j = 0; j < length; ++j) {
            const double a = local_counts ? mem(*this, local + j) : 0.0;
            const double b = bank_counts ? bank_value(bank + j) : 0.0;
            if (!truth(approx_equal(a, b))) return 0;
        }
    }
    return 1;
}

void TOLVANEK_Program::load_bank_from_files(bool folder_existed) {
    if (folder_existed) {
        load_bank_slots_from_files();  // what a preset_load per slot gives, with one listing of the folder
    } else {
        // A slot another process claimed meanwhile stays in the bank; the files decide at the next sync.
        for (int s = 0; s < user_slots; ++s)
            if (truth(bank_slot_used(s))) publish_bank_slot(s, nullptr);
    }
}

namespace {

bool is_folder(const std::string& folder) {
    return !folder.empty() && jsfx::platform::entry_kind(folder) == jsfx::platform::EntryKind::directory;
}

// Names the folder that the file steps use while the folder lock is held.
class LockedFolder {
public:
    LockedFolder(std::string& slot, const std::string& folder) : slot_(slot) { slot_ = folder; }
    ~LockedFolder() { slot_.clear(); }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;

private:
    std::string& slot_;
};

}  // namespace

void TOLVANEK_Program::sync_user_bank() {
    std::lock_guard<std::mutex> lock(tolvanek::user_bank_mutex());
    if (bank_files_gathered_) {
        // A state read after before_state_read: the bank already holds what the files hold (every
        // later change of the bank went to its files too), so this is a step in memory; the files of
        // rows it publishes wait for after_state_read.
        bank_files_gathered_ = false;
        merge_local_rows_into_bank(true);
        return;
    }
    const std::string folder = bank_folder();
    const bool existed = is_folder(folder);
    const jsfx::PresetFolderLock folder_lock(folder, true);
    const LockedFolder locked(folder_of_locked_bank, folder);
    sync_user_bank_locked(existed);
}

void TOLVANEK_Program::before_state_read() {
    std::lock_guard<std::mutex> lock(tolvanek::user_bank_mutex());
    const std::string folder = bank_folder();
    const bool existed = is_folder(folder);
    const jsfx::PresetFolderLock folder_lock(folder, true);
    const LockedFolder locked(folder_of_locked_bank, folder);
    gather_bank_files(existed);
    bank_files_gathered_ = true;
}

void TOLVANEK_Program::after_state_read() {
    std::lock_guard<std::mutex> lock(tolvanek::user_bank_mutex());
    bank_files_gathered_ = false;
    if (std::none_of(bank_file_due_.begin(), bank_file_due_.end(), [](bool due) { return due; })) return;
    const std::string folder = bank_folder();
    const jsfx::PresetFolderLock folder_lock(folder, true);
    const LockedFolder locked(folder_of_locked_bank, folder);
    bool taken = false;
    for (int s = 0; s < user_slots; ++s) {
        if (!bank_file_due_[static_cast<std::size_t>(s)]) continue;
        bank_file_due_[static_cast<std::size_t>(s)] = false;
        if (publish_bank_slot(s, nullptr) == jsfx::SlotWrite::slot_taken) {
            bank_value(bank_slot_address(s)) = 0;
            taken = true;
        }
    }
    // Another process claimed a slot meanwhile: the files decide again, and the row finds another.
    if (taken) sync_user_bank_locked(true);
}

void TOLVANEK_Program::gather_bank_files(bool folder_existed) {
    if (ne(bank_value(ub_gmem), ub_magic)) {
        for (int s = 0; s < user_slots; ++s) bank_value(bank_slot_address(s)) = 0;
        jsfx::script::store_shared(bank_value(ub_gmem + 1), 0);
        jsfx::script::store_shared(bank_value(ub_gmem), ub_magic);
    }
    free_invalid_bank_slots();
    load_bank_from_files(folder_existed);
}

void TOLVANEK_Program::sync_user_bank_locked(bool folder_existed) {
    gather_bank_files(folder_existed);
    merge_local_rows_into_bank(false);
}

void TOLVANEK_Program::merge_local_rows_into_bank(bool files_later) {
    const double old_slot = current_user_slot();
    double new_slot = old_slot;
    for (int i = 0; i < user_slots; ++i) {
        if (!truth(user_row_used(i))) continue;
        double match = -1;
        for (int s = 0; s < user_slots; ++s) {
            if (truth(bank_slot_used(s)) && truth(bank_slot_equals_row(i, s))) {
                match = s;
                break;
            }
        }
        // Not in the bank: its own slot when free, else the lowest free one. A free slot whose file
        // belongs to someone else (another process, a foreign or unreadable file) is passed over.
        std::array<bool, user_slots> tried{};
        while (match < 0) {
            int m = -1;
            if (!truth(bank_slot_used(i)) && !tried[static_cast<std::size_t>(i)]) {
                m = i;
            } else {
                for (int s = 0; s < user_slots && m < 0; ++s)
                    if (!truth(bank_slot_used(s)) && !tried[static_cast<std::size_t>(s)]) m = s;
            }
            if (m < 0) break;  // the bank is full: the row is not published
            tried[static_cast<std::size_t>(m)] = true;
            copy_bank_slot(i, m, 1);
            if (files_later) {
                bank_file_due_[static_cast<std::size_t>(m)] = true;
            } else if (publish_bank_slot(m, nullptr) == jsfx::SlotWrite::slot_taken) {
                bank_value(bank_slot_address(m)) = 0;
                continue;
            }
            match = m;
        }
        if (eq(old_slot, i)) new_slot = match;
    }

    raise_bank_revision();
    if (ne(new_slot, old_slot)) select_user_preset(new_slot);
    for (int s = 0; s < user_slots; ++s) copy_bank_slot(s, s, 0);
    ub_seen_rev = bank_value(ub_gmem + 1);
}

// The magic and the revision are read by every instance's per-frame check without the lock.
void TOLVANEK_Program::raise_bank_revision() {
    double& revision = bank_value(ub_gmem + 1);
    jsfx::script::store_shared(revision, jsfx::script::store(revision + 1));
}

void TOLVANEK_Program::save_user_slot(double slot) {
    if (!is_user_slot(slot)) return;
    std::lock_guard<std::mutex> lock(tolvanek::user_bank_mutex());
    const std::string folder = bank_folder();
    const bool existed = is_folder(folder);
    // A delete needs no folder: a missing one is not made for it.
    const jsfx::PresetFolderLock folder_lock(folder, truth(user_row_used(slot)));
    const LockedFolder locked(folder_of_locked_bank, folder);
    save_user_slot_locked(slot, existed);
}

void TOLVANEK_Program::save_user_slot_locked(double slot, bool folder_existed) {
    if (ne(bank_value(ub_gmem), ub_magic)) sync_user_bank_locked(folder_existed);
    free_invalid_bank_slots();
    // Another instance may have changed the bank since this one last took it over (a state read on a
    // host thread between two frames). Taking the new revision without its rows would hide that change
    // here for good, and a later save into a slot that looks free would overwrite it.
    const bool bank_moved = ne(bank_value(ub_gmem + 1), ub_seen_rev);
    std::array<double, 86> before{};
    if (const double* values = bank_slot_values(slot)) std::copy(values, values + before.size(), before.begin());
    copy_bank_slot(slot, slot, 1);
    if (publish_bank_slot(slot, before[0] > 0 ? before.data() : nullptr) == jsfx::SlotWrite::slot_taken) {
        // The slot's file is not the one this bank knew (another process wrote it, or it is foreign):
        // the files decide the bank again and the merge gives the local row the next free slot.
        if (double* values = bank_slot_values(slot)) std::copy(before.begin(), before.end(), values);
        sync_user_bank_locked(true);
        return;
    }
    raise_bank_revision();
    if (bank_moved)
        for (int s = 0; s < user_slots; ++s) copy_bank_slot(s, s, 0);
    ub_seen_rev = bank_value(ub_gmem + 1);
}

void TOLVANEK_Program::poll_user_bank() {
    if (!truth(ub_gfx_seen)) {
        ub_gfx_seen = 1;
        sync_user_bank();
        return;
    }
    // Cheap check first, without the lock: nothing to do on almost every frame.
    if (!eq(jsfx::script::load_shared(bank_value(ub_gmem)), ub_magic) ||
        !ne(jsfx::script::load_shared(bank_value(ub_gmem + 1)), ub_seen_rev))
        return;
    std::lock_guard<std::mutex> lock(tolvanek::user_bank_mutex());
    if (eq(bank_value(ub_gmem), ub_magic) && ne(bank_value(ub_gmem + 1), ub_seen_rev)) {
        for (int s = 0; s < user_slots; ++s) copy_bank_slot(s, s, 0);
        ub_seen_rev = bank_value(ub_gmem + 1);
    }
}

void TOLVANEK_Program::delete_user_preset(double slot) {
    if (!is_user_slot(slot)) return;
    set_user_preset_name(slot, empty_literal);
    mem(*this, snapshot_address(snap_user + slot)) = 0;
    if (eq(preset_current, snap_user + slot)) preset_current = -1;
    save_user_slot(slot);
}

void TOLVANEK_Program::list_user_presets() {
    pm_un = 0;
    for (int s = 0; s < user_slots; ++s) {
        if (!truth(user_row_used(s))) continue;
        mem(*this, pm_ulist + pm_un) = s;
        pm_un += 1;
    }
}

double TOLVANEK_Program::first_free_user_slot() {
    for (int s = 0; s < user_slots; ++s)
        if (!truth(user_row_used(s))) return s;
    return -1;
}

void TOLVANEK_Program::user_preset_name(double slot, double dest) {
    copy_string(dest, empty_literal);
    const double name = user_names + user_name_len * slot;
    for (int j = 0; j < 63; ++j) {
        const double code = mem(*this, name + j);
        if (code <= 0) break;
        format_char(name_byte_string, code);
        append_string(dest, name_byte_string);
    }
}

void TOLVANEK_Program::set_user_preset_name(double slot, double source) {
    const double name = user_names + user_name_len * slot;
    clear_memory_run(name, user_name_len);
    const double length = std::min(string_length(source), 63.0);
    for (int32_t j = 0, count = jsfx::script::loop_count(length); j < count; ++j)
        mem(*this, name + j) = string_char(source, j);
}
