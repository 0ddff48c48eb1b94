// Calls of the runtime's built-ins from the preset code: built-ins take their arguments as variables,
// so computed arguments go through temporaries here.
#include "effect/tolvanek_program.h"
#include <cstring>

#include "runtime/builtins_memory.h"
#include "runtime/builtins_slider.h"
#include "runtime/slots.h"

void TOLVANEK_Program::copy_string(double dest, double src) {
    // Named strings from literals only, until the string built-ins are in.
    const int d = static_cast<int>(dest) - 90000;
    const int s = static_cast<int>(src) - 10000;
    if (d >= 0 && d < static_cast<int>(named_strings.size()) && s >= 0 && s < static_cast<int>(jsfx::Program::string_literals.size()))
        named_strings[static_cast<std::size_t>(d)] = jsfx::Program::string_literals[static_cast<std::size_t>(s)];
}

void TOLVANEK_Program::clear_memory_run(double first, double count) {
    double zero = 0;
    jsfx::builtins::memset(*this, &first, &zero, &count);
}

void TOLVANEK_Program::report_slider(int number, double end_flag) {
    double* args[2] = {&slider_var(number), &end_flag};  // the slider variable itself: its bit is marked
    jsfx::builtins::slider_automate(*this, 2, args);
}

double TOLVANEK_Program::call_preset_save(double, double, double, double, double) { return 0; }
double TOLVANEK_Program::call_preset_load(double slot, double, double) { return slot < 0 ? -1 : 0; }
void TOLVANEK_Program::format_char(double, double) {}
void TOLVANEK_Program::append_string(double, double) {}
double TOLVANEK_Program::string_length(double) { return 0; }
double TOLVANEK_Program::string_char(double, double) { return 0; }

double TOLVANEK_Program::stream_avail() {
    if (!serialize_stream) return 0;
    if (serialize_mode == 1) return -1;
    return serialize_pos < serialize_stream->size() ? 1 : 0;
}

void TOLVANEK_Program::stream_var(double& variable) {
    if (!serialize_stream) return;
    if (serialize_mode == 1) {
        const float f = static_cast<float>(variable);
        serialize_stream->append(reinterpret_cast<const char*>(&f), 4);
        return;
    }
    if (serialize_stream->size() - serialize_pos >= 4) {
        float f;
        std::memcpy(&f, serialize_stream->data() + serialize_pos, 4);
        serialize_pos += 4;
        variable = f;
    } else {
        serialize_pos = serialize_stream->size();
        variable = 0;
    }
}

void TOLVANEK_Program::stream_mem(double first, double count) {
    for (int32_t i = 0, n = jsfx::script::loop_count(count); i < n; ++i) {
        if (serialize_mode == 0 && serialize_stream && serialize_stream->size() - serialize_pos < 4) {
            serialize_pos = serialize_stream->size();
            return;
        }
        stream_var(jsfx::script::mem(*this, first + i));
    }
}
