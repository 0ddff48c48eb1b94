#include "effect/tolvanek_program.h"

void TOLVANEK_Program::layout_frame() {}

void TOLVANEK_Program::load_sheets_once() {}

void TOLVANEK_Program::draw_plate() {}

void TOLVANEK_Program::draw_logo_and_labels() {}
