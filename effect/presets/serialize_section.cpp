#include "effect/tolvanek_program.h"

void TOLVANEK_Program::serialize_section() {}
