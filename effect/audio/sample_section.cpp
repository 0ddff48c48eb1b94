#include "effect/tolvanek_program.h"

void TOLVANEK_Program::sample_section() {}
