// The serialize section: the program's own state as 4-byte floats on stream handle 0.
//
// Three tagged groups: -7342 (A/B slot, current preset, help settings, used snapshot rows), -7343
// (user preset names), -7344 (extension rows). The legacy format 7601 is read only. Sliders travel
// beside this stream in the state chunk. After a read, the loaded user rows are merged into the shared
// bank, so every instance sees them.
#include <cmath>

#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::eq;
using jsfx::script::mem;
using jsfx::script::truth;

namespace {

constexpr double state_tag = -7342;
constexpr double names_group_tag = -7343;
constexpr double extension_group_tag = -7344;

}  // namespace

// A negative stream_avail means that the host is saving; zero or more means loading, where zero is
// an empty stream.
void TOLVANEK_Program::serialize_section() {
    state_mark = state_tag;
    if (stream_avail() < 0)
        serialize_write();
    else
        serialize_read();
}

// The order of the values is the format, so each change here needs the same change in
// serialize_read. Every group gives its row count first, and every row its index, so only used
// rows take up space.
void TOLVANEK_Program::serialize_write() {
    ser_fmt = state_tag;
    stream_var(ser_fmt);
    stream_var(ab_active);
    stream_var(preset_current);
    stream_var(help_on);
    stream_var(help_lang);

    // The count goes out before the rows, hence a separate counting pass. Both loops must use the
    // same condition, or the reader would expect a different number of rows than follow.
    st_n = 0;
    for (int i = 0; i < num_snap; ++i)
        if (truth(snapshot_used(i))) st_n += 1;
    stream_var(st_n);
    for (int i = 0; i < num_snap; ++i) {
        if (!truth(snapshot_used(i))) continue;
        snap_i = i;
        stream_var(snap_i);
        stream_mem(snapshot_address(i), snap_size);
    }

    // This runs after ab_active and help_lang were written, so the stream holds them as they
    // stood; the reader brings them into range itself.
    serialize_common_step();

    names_tag = names_group_tag;
    stream_var(names_tag);
    // Names are numbered by user slot from 0, unlike the snapshot and extension groups, which use
    // row numbers across all num_snap rows.
    names_count = 0;
    for (int s = 0; s < num_user; ++s)
        if (truth(user_row_used(s))) names_count += 1;
    stream_var(names_count);
    for (int s = 0; s < num_user; ++s) {
        if (!truth(user_row_used(s))) continue;
        names_slot = s;
        stream_var(names_slot);
        stream_mem(user_names + user_name_len * s, user_name_len);
    }

    bkx_tag = extension_group_tag;
    stream_var(bkx_tag);
    bkx_n = 0;
    for (int i = 0; i < num_snap; ++i)
        if (truth(snapshot_used(i)) && extension_row_exists(&mem(*this, snapx + snapx_size * i))) bkx_n += 1;
    stream_var(bkx_n);
    for (int i = 0; i < num_snap; ++i) {
        if (!(truth(snapshot_used(i)) && extension_row_exists(&mem(*this, snapx + snapx_size * i)))) continue;
        bkx_i = i;
        stream_var(bkx_i);
        stream_mem(snapx + snapx_size * i, snapx_size);
    }
}

// The format tag picks the layout; names and extension rows then follow as optional groups, so a
// state ending early still loads. Row checks, slider limits and the bank merge come last, once
// everything is in memory.
void TOLVANEK_Program::serialize_read() {
    // With nothing to read the tag stays 0, which matches neither format, and the defaults branch
    // is taken.
    ser_fmt = 0;
    if (stream_avail() > 0) stream_var(ser_fmt);
    // The stream carries only used rows, so rows left from before the load would otherwise survive
    // beside the loaded ones.
    clear_memory_run(snaps, num_snap * snap_size);
    clear_memory_run(snapx, num_snap * snapx_size);

    if (eq(ser_fmt, state_tag)) {
        stream_var(ab_active);
        stream_var(preset_current);
        stream_var(help_on);
        stream_var(help_lang);
        stream_var(st_n);
        for (int32_t pass = 0, count = jsfx::script::loop_count(st_n); pass < count; ++pass) {
            stream_var(snap_i);
            snap_i = std::floor(snap_i);
            if (snap_i >= 0 && snap_i < num_snap) stream_mem(snapshot_address(snap_i), snap_size);
        }
        preset_current = valid_preset_number(preset_current);
    } else if (eq(ser_fmt, ser_tag)) {
        // The legacy layout has no row indices: one solid block of 2 + old_num_user rows, with the
        // help settings after it instead of before.
        stream_var(ab_active);
        stream_var(preset_current);
        stream_mem(snaps, (2 + old_num_user) * snap_size);
        stream_var(help_on);
        stream_var(help_lang);
        preset_current = valid_preset_number(preset_current);
    } else {
        ab_active = snap_a;
        preset_current = preset_default;
    }
    pm_open = 0;

    serialize_common_step();

    // Cleared even when no names group follows, so that a loaded row cannot show the name of a
    // preset that held its slot earlier.
    clear_memory_run(user_names, num_user * user_name_len);
    name_edit_slot = -1;
    name_saved_slot = -1;
    if (stream_avail() > 0) {
        stream_var(names_tag);
        if (eq(names_tag, names_group_tag)) {
            stream_var(names_count);
            // A negative, too large or NaN count fails this test, and no names are read.
            if (names_count >= 0 && names_count <= num_user) {
                for (int32_t pass = 0, count = jsfx::script::loop_count(names_count); pass < count; ++pass) {
                    stream_var(names_slot);
                    names_slot = std::floor(names_slot);
                    if (names_slot >= 0 && names_slot < num_user)
                        stream_mem(user_names + user_name_len * names_slot, user_name_len);
                }
            }
        }
    }

    if (stream_avail() > 0) {
        stream_var(bkx_tag);
        if (eq(bkx_tag, extension_group_tag)) {
            stream_var(bkx_n);
            if (bkx_n >= 0 && bkx_n <= num_snap) {
                for (int32_t pass = 0, count = jsfx::script::loop_count(bkx_n); pass < count; ++pass) {
                    stream_var(bkx_i);
                    bkx_i = std::floor(bkx_i);
                    if (bkx_i >= 0 && bkx_i < num_snap) stream_mem(snapx + snapx_size * bkx_i, snapx_size);
                }
            }
        }
    }

    // Must run before sync_user_bank, whose merge compares rows and publishes them to the other
    // instances.
    drop_invalid_state_rows();
    // The shell has just restored the state's slider values; a damaged state must not drive the engine
    // past a slider's range.
    for (int n = 1; n <= descriptor.slider_count; ++n) set_slider_in_range(n, slider_var(n));

    sync_user_bank();
}

// Rows that pass may still have been changed, since hold_row_in_range clamps them in place. A row
// that fails is cleared together with its extension and name, so no part is left to attach to a
// later preset in that slot.
void TOLVANEK_Program::drop_invalid_state_rows() {
    for (int i = 0; i < num_snap; ++i) {
        if (!truth(snapshot_used(i))) continue;
        const bool user = i >= snap_user;
        // Rows below snap_user have no name. With snap_user at 2, row 5 has the name of slot 3.
        double* const name = user ? &mem(*this, user_names + user_name_len * (i - snap_user)) : nullptr;
        double* const extension = &mem(*this, snapx + snapx_size * i);
        if (hold_row_in_range(&mem(*this, snapshot_address(i)), name, extension)) continue;
        clear_memory_run(snapshot_address(i), snap_size);
        clear_memory_run(snapx + snapx_size * i, snapx_size);
        if (user) clear_memory_run(user_names + user_name_len * (i - snap_user), user_name_len);
        if (user && eq(preset_current, i)) preset_current = -1;  // the current preset is gone
    }
}

// Shared by saving and loading. Anything other than snap_b counts as snap_a, and help_lang becomes
// exactly 0 or 1, with NaN giving 0.
void TOLVANEK_Program::serialize_common_step() {
    ab_active = eq(ab_active, snap_b) ? snap_b : snap_a;
    help_lang = help_lang >= 0.5 ? 1 : 0;
    cut_hon = 0;
    cut_lon = 0;
    clear_memory_run(cuts, 8);
}

// Returns the number only if it is whole and inside the user or the factory range, both excluding
// their upper end; otherwise -1, meaning no current preset. So snap_user + 0.5 gives -1, as does
// snap_user + num_user unless it falls in the factory range.
double TOLVANEK_Program::valid_preset_number(double value) {
    const bool whole = std::isfinite(value) && value == std::floor(value);
    const bool user = value >= snap_user && value < snap_user + num_user;
    const bool factory = value >= preset_default && value < preset_default + num_fact;
    return whole && (user || factory) ? value : -1;
}
