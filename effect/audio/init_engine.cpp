#include "effect/tolvanek_program.h"

void TOLVANEK_Program::init_engine() {}
