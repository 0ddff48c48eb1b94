#include "effect/tolvanek_program.h"

#include <cstring>

#include "runtime/slots.h"

TOLVANEK_Program::TOLVANEK_Program()
    : jsfx::Program(string_literals, literal_count, string_names, string_name_count, 0, 8388608),
      TolvanekVariables{} {
    clear_vars();
    install_embedded_files();
}

void TOLVANEK_Program::install_embedded_files() {
    jsfx::Program::embedded_files = TOLVANEK_Program::embedded_files;
    jsfx::Program::embedded_file_count = TOLVANEK_Program::embedded_file_count;
}

void TOLVANEK_Program::clear_vars() {
    for (const jsfx::VariableEntry& row : variables) *variable_at(row.position) = 0.0;
    *variable_at(offsetof(TolvanekVariables, unnamed)) = 0.0;
    for (int32_t position : unnamed_slots) {
        if (position < 0) break;
        *variable_at(static_cast<std::size_t>(position)) = 0.0;
    }
}

double* TOLVANEK_Program::find_var(const char* name) {
    if (!name) return nullptr;
    int lower = 0, upper = named_count;
    while (lower < upper) {
        const int middle = (lower + upper) / 2;
        const int c = std::strcmp(name, variables[middle].name);  // strcmp compares as unsigned bytes
        if (c == 0) return variable_at(variables[middle].position);
        if (c < 0)
            upper = middle;
        else
            lower = middle + 1;
    }
    return jsfx::Program::find_var(name);
}

void TOLVANEK_Program::enum_vars(VarCallback callback, void* user) {
    if (!callback) return;
    for (const jsfx::VariableEntry& row : variables) callback(row.name, variable_at(row.position), user);
}

// What request_engine will publish: the running engine's latency, or the asked-for one when no block
// has chosen an engine yet, while "On" is on or its ramp has not ended.
double TOLVANEK_Program::coming_latency() {
    const double engine = eng_now >= 0 ? eng_now : slider_in_range(5);
    const double latency = engine == 3 ? ds : 2 * m - 1;
    return (jsfx::script::truth(slider_in_range(6)) || on_g > 0) ? latency : 0;
}

void TOLVANEK_Program::reset_audio_state() {
    reset_channel(left);
    reset_channel(right);
    fade = 0;  // the processed path fades in again, as after an engine switch
}
