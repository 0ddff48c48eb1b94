#include "effect/tolvanek_program.h"

void TOLVANEK_Program::about_box_pointer() {}

void TOLVANEK_Program::draw_about_box() {}
