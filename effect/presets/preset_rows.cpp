// Storing the sliders into a preset row and applying a row to the sliders.
//
// Applying never touches "On" (slider 6): the footswitch keeps its state whatever is loaded. Every
// slider it sets is reported to the host (automate, then end of edit). Rows may come from preset files,
// the shared bank or a saved state, so every applied value is held inside its slider's range.
#include <algorithm>
#include <cmath>

#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::mem;

// Rows lie back to back from snaps, snap_size values apart, and the first value of a row is its
// used flag. Nothing here checks the row number, so callers must pass one that exists.
double TOLVANEK_Program::snapshot_address(double row) { return snaps + snap_size * row; }

double TOLVANEK_Program::snapshot_used(double row) {
    return jsfx::script::as_bool(mem(*this, snapshot_address(row)) > 0);
}

// Entry 0 becomes the used flag, entries 1 to 8 take sliders 1 to 8, and entry 9 takes slider 18.
// Sliders 9 to 17 go to entries 1 to 9 of the extension row with the same number, so both rows
// must be kept together. Slider 6 is stored too, although applying the row skips it.
void TOLVANEK_Program::store_snapshot(double row) {
    const double address = snapshot_address(row);
    mem(*this, address) = 1;
    for (int n = 1; n <= 8; ++n) mem(*this, address + n) = jsfx::script::load_shared(slider_var(n));
    // Slider 18 is kept as its distance from 50: 70 is stored as 20, and a zero entry reads back
    // as 50, the slider's default.
    mem(*this, address + 9) = jsfx::script::store(jsfx::script::load_shared(slider_var(18)) - 50);

    const double extension = snapx + snapx_size * row;
    mem(*this, extension) = 1;
    for (int n = 9; n <= 17; ++n) mem(*this, extension + n - 8) = jsfx::script::load_shared(slider_var(n));
}

// An unused row returns before any slider is set or reported. Otherwise the sliders are set one at
// a time, each reported before the next one changes.
void TOLVANEK_Program::apply_snapshot(double row) {
    const double address = snapshot_address(row);
    if (!(mem(*this, address) > 0)) return;
    for (int n = 1; n <= 8; ++n) {
        if (n == 6) continue;
        set_slider_in_range(n, mem(*this, address + n));
        automate_slider(n);
    }
    apply_harmony_params(snapx + snapx_size * row);
    set_slider_in_range(18, std::min(std::max(mem(*this, address + 9) + 50, 0.0), 100.0));
    automate_slider(18);
}

// A zero address or an unused extension row puts sliders 9 to 17 at their defaults. Without that,
// a preset lacking harmony values would keep those of the preset applied before it.
void TOLVANEK_Program::apply_harmony_params(double address) {
    const bool used = jsfx::script::truth(address) && mem(*this, address) > 0;
    for (int n = 9; n <= 17; ++n) {
        set_slider_in_range(n, used ? mem(*this, address + n - 8) : harmony_param_default(n));
        automate_slider(n);
    }
}

// Factory rows share the snapshot layout, but their used flag is not tested and entry 9 is not
// read: slider 18 goes to 50. The result is 1, with lsback set, only when slider 10 ended up on
// and back_img is nonzero.
double TOLVANEK_Program::load_factory_preset(double row) {
    const double address = fact + snap_size * row;
    for (int n = 1; n <= 8; ++n) {
        if (n == 6) continue;
        set_slider_in_range(n, mem(*this, address + n));
        automate_slider(n);
    }
    apply_harmony_params(factx + snapx_size * row);
    jsfx::script::store_shared(slider_var(18), 50);  // the controller reads sliders from another thread
    automate_slider(18);
    preset_current = jsfx::script::store(preset_default + row);
    if (jsfx::script::load_shared(slider_var(10)) > 0.5 && jsfx::script::truth(back_img)) {
        lsback = 1;
        return 1;
    }
    return 0;
}

// NaN needs its own test because comparisons with it are false, so a clamp cannot pull it into
// range; it becomes the slider's default. Infinities and large values are clamped: 40 for slider 1
// is stored as 15. A number without a slider is ignored.
void TOLVANEK_Program::set_slider_in_range(int number, double value) {
    if (number < 1 || number > descriptor.slider_count) return;
    const jsfx::SliderDescriptor& row = sliders[number - 1];
    jsfx::script::store_shared(slider_var(number),
                               std::isnan(value) ? row.default_value : std::clamp(value, row.minimum, row.maximum));
}

void TOLVANEK_Program::automate_slider(double number) {
    automate_slider_by_number(number, 0);
    automate_slider_by_number(number, 1);
}

void TOLVANEK_Program::automate_slider_by_number(double number, double end_flag) {
    for (int n = 1; n <= 18; ++n)
        if (jsfx::script::eq(number, n)) {
            report_slider(n, end_flag);
            return;
        }
}

double TOLVANEK_Program::current_is_user_preset() {
    return jsfx::script::as_bool(snap_user <= preset_current && preset_current < snap_user + num_user);
}

double TOLVANEK_Program::current_user_slot() {
    return jsfx::script::truth(current_is_user_preset()) ? preset_current - snap_user : -1;
}

// A negative slot, which current_user_slot gives when no user preset is current, selects the first
// factory preset.
void TOLVANEK_Program::select_user_preset(double slot) {
    preset_current = slot >= 0 ? snap_user + slot : preset_default;
}

namespace {

bool all_finite(const double* values, int count) {
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

// The offset moves both limits, for entries stored shifted: slider 18 runs from 0 to 100, so with
// -50 its entry is held between -50 and 50.
double in_range(const jsfx::SliderDescriptor& row, double value, double offset = 0) {
    return std::clamp(value, row.minimum + offset, row.maximum + offset);
}

}  // namespace

// False means a value was NaN or infinite, and the caller has to discard the row. The finite tests
// come before any clamping, so a rejected snapshot keeps its values. A missing extension row is no
// reason to reject: it is zeroed and then left out. Name may be null for rows that have none.
bool TOLVANEK_Program::hold_row_in_range(double* snapshot, double* name, double* extension) {
    if (!all_finite(snapshot, 12) || (name && !all_finite(name, 64))) return false;
    if (extension && !extension_row_exists(extension)) {
        std::fill(extension, extension + 10, 0.0);
        extension = nullptr;
    }
    if (extension && !all_finite(extension, 10)) return false;
    for (int n = 1; n <= 8; ++n) snapshot[n] = in_range(sliders[n - 1], snapshot[n]);
    snapshot[9] = in_range(sliders[17], snapshot[9], -50);  // slider 18 minus 50
    if (extension)
        for (int n = 9; n <= 17; ++n) extension[n - 8] = in_range(sliders[n - 1], extension[n - 8]);
    return true;
}

// A slot is 86 values in a row: 12 for the snapshot, 64 for the name from offset 12, and 10 for
// the extension from offset 76.
bool TOLVANEK_Program::hold_slot_in_range(double* slot) { return hold_row_in_range(slot, slot + 12, slot + 76); }
