// The user-preset bank: 98 slots of 86 values (snapshot row, 64 name values, extension row) from index
// 1016 of the shared-memory block, magic 7343 at 1000, revision counter at 1001. Each used slot is also
// one preset file in the "TOLVANEK" subfolder of the preset folder, so presets outlive the process.
//
// Invariants:
// - After a synchronisation or a reload, this instance's user rows 2..99, names and extension rows
//   equal the bank, and `ub_seen_rev` is the bank's revision.
// - Every change of the bank raises the revision, which tells the other instances to reload.
// - sync, save and the poll's reload each hold the process's bank lock (bank_lock.h) from start to end.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "effect/presets/bank_lock.h"
#include "effect/tolvanek_program.h"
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
        const int32_t length = jsfx::script::loop_count(segment_length(g));
        for (int32_t j = 0; j < length; ++j)
            if (!truth(approx_equal(mem(*this, local + j), bank_value(bank + j)))) return 0;
    }
    return 1;
}

void TOLVANEK_Program::write_preset_file(double slot) {
    const double slot_index = bank_slot_address(slot);
    if (truth(bank_slot_used(slot)))
        call_preset_save(slot, slot_index, bank_slot_length(), slot_index + ub_len0, ub_len1);
    else
        call_preset_save(slot, slot_index, 0, 0, 0);  // a free slot: its files are deleted
}

void TOLVANEK_Program::load_bank_from_files() {
    if (call_preset_load(-1, 0, 0) == 0) {
        load_bank_slots_from_files();  // what a preset_load per slot gives, with one listing of the folder
    } else {
        for (int s = 0; s < user_slots; ++s)
            if (truth(bank_slot_used(s))) write_preset_file(s);
    }
}

void TOLVANEK_Program::sync_user_bank() {
    std::lock_guard<std::mutex> lock(tolvanek::user_bank_mutex());
    sync_user_bank_locked();
}

void TOLVANEK_Program::before_state_read() {
    std::lock_guard<std::mutex> lock(tolvanek::user_bank_mutex());
    gather_bank_files();
    bank_files_gathered_ = true;
}

void TOLVANEK_Program::after_state_read() {
    std::lock_guard<std::mutex> lock(tolvanek::user_bank_mutex());
    bank_files_gathered_ = false;
    for (int s = 0; s < user_slots; ++s) {
        if (!bank_file_due_[static_cast<std::size_t>(s)]) continue;
        bank_file_due_[static_cast<std::size_t>(s)] = false;
        write_preset_file(s);  // the bank slot as it stands now
    }
}

void TOLVANEK_Program::gather_bank_files() {
    if (ne(bank_value(ub_gmem), ub_magic)) {
        for (int s = 0; s < user_slots; ++s) bank_value(bank_slot_address(s)) = 0;
        jsfx::script::store_shared(bank_value(ub_gmem + 1), 0);
        jsfx::script::store_shared(bank_value(ub_gmem), ub_magic);
    }
    load_bank_from_files();
}

void TOLVANEK_Program::sync_user_bank_locked() {
    // After before_state_read the bank already holds what the files hold (every later change of the
    // bank went to its files too): this read is a step in memory, and its new files wait.
    const bool files_gathered = bank_files_gathered_;
    bank_files_gathered_ = false;
    if (!files_gathered) gather_bank_files();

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
        if (match < 0) {
            if (!truth(bank_slot_used(i))) {
                match = i;
            } else {
                for (int s = 0; s < user_slots; ++s) {
                    if (!truth(bank_slot_used(s))) {
                        match = s;
                        break;
                    }
                }
            }
            if (match >= 0) {
                copy_bank_slot(i, match, 1);
                if (files_gathered)
                    bank_file_due_[static_cast<std::size_t>(match)] = true;
                else
                    write_preset_file(match);
            }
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
    save_user_slot_locked(slot);
}

void TOLVANEK_Program::save_user_slot_locked(double slot) {
    if (ne(bank_value(ub_gmem), ub_magic)) sync_user_bank_locked();
    // Another instance may have changed the bank since this one last took it over (a state read on a
    // host thread between two frames). Taking the new revision without its rows would hide that change
    // here for good, and a later save into a slot that looks free would overwrite it.
    const bool bank_moved = ne(bank_value(ub_gmem + 1), ub_seen_rev);
    copy_bank_slot(slot, slot, 1);
    write_preset_file(slot);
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
