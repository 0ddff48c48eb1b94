#include "effect/tolvanek_program.h"

#include <cstring>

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
