#include "effect/tolvanek_program.h"

void TOLVANEK_Program::block_section() {}
