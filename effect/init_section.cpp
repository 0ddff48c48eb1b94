#include "effect/tolvanek_program.h"

// The engine part lays out memory and designs filters; the preset part builds the preset tables over it.
void TOLVANEK_Program::init_section() {
    init_engine();
    init_presets();
}
