#include "effect/tolvanek_program.h"

void TOLVANEK_Program::build_dot_font_once() {}

void TOLVANEK_Program::draw_note_display() {}

void TOLVANEK_Program::draw_tuner_gauge() {}

void TOLVANEK_Program::draw_dot_matrix_text(double, double, double, double, double) {}
