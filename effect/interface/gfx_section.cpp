#include "effect/tolvanek_program.h"

void TOLVANEK_Program::gfx_section() {}
