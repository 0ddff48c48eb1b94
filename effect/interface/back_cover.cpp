#include "effect/tolvanek_program.h"

void TOLVANEK_Program::draw_back_cover() {}

void TOLVANEK_Program::handle_back_pointer() {}

double TOLVANEK_Program::hit_case_part() { return 0; }

void TOLVANEK_Program::open_back_for_harmony() {}
