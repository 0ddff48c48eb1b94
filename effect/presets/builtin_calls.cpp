// Calls of the runtime's built-ins from the preset code: built-ins take their arguments as variables,
// so computed arguments go through temporaries here.
#include "effect/tolvanek_program.h"
#include "runtime/builtins_memory.h"
#include "runtime/builtins_slider.h"
#include "runtime/preset_store.h"
#include "runtime/serialize_stream.h"
#include "runtime/strings.h"

// The by-value parameters are already private copies, so their addresses can go straight to the
// built-in and the caller's values stay untouched.
void TOLVANEK_Program::copy_string(double dest, double src) { jsfx::builtins::strcpy(*this, &dest, &src); }

// Counts are in memory cells, not bytes: the first run clears `num_snap * snap_size` = 100 * 12 =
// 1200 cells from `snaps`.
void TOLVANEK_Program::clear_memory_run(double first, double count) {
    double zero = 0;
    jsfx::builtins::memset(*this, &first, &zero, &count);
}

void TOLVANEK_Program::report_slider(int number, double end_flag) {
    double* args[2] = {&slider_var(number), &end_flag};  // the slider variable itself: its bit is marked
    jsfx::builtins::slider_automate(*this, 2, args);
}

double TOLVANEK_Program::call_preset_save(double slot, double data, double count, double name, double name_length) {
    // The handle is a compile-time constant with no address to hand out as a `double*`, so it is
    // copied into a local first.
    double folder = ub_folder_string;
    double* args[6] = {&slot, &data, &count, &name, &name_length, &folder};
    return jsfx::builtins::preset_save(*this, 6, args);
}

double TOLVANEK_Program::call_preset_load(double slot, double dest, double max_count) {
    double folder = ub_folder_string;
    double* args[4] = {&slot, &dest, &max_count, &folder};
    return jsfx::builtins::preset_load(*this, 4, args);
}

// Formats through "%c", so code 65 makes `dest` the one-character string "A"; `append_string` can
// then add it to a longer one.
void TOLVANEK_Program::format_char(double dest, double code) {
    double format = char_format_literal;
    double* args[3] = {&dest, &format, &code};
    jsfx::builtins::sprintf(*this, 3, args);
}

void TOLVANEK_Program::append_string(double dest, double src) { jsfx::builtins::strcat(*this, &dest, &src); }

double TOLVANEK_Program::string_length(double str) { return jsfx::builtins::strlen(*this, &str); }

double TOLVANEK_Program::string_char(double str, double index) {
    double* args[2] = {&str, &index};
    return jsfx::builtins::str_getchar(*this, 2, args);
}


double TOLVANEK_Program::stream_avail() {
    double handle = 0;
    return jsfx::builtins::file_avail(*this, &handle);
}

// Taken by reference because the built-in must work on the caller's own variable; with a by-value
// parameter, a value read from the stream would be lost on return.
void TOLVANEK_Program::stream_var(double& variable) {
    double handle = 0;
    jsfx::builtins::file_var(*this, &handle, &variable);
}

// `first` is an address in program memory, so the cells themselves are streamed and only the
// address and count pass through temporaries.
void TOLVANEK_Program::stream_mem(double first, double count) {
    double handle = 0;
    jsfx::builtins::file_mem(*this, &handle, &first, &count);
}
