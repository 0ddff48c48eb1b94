#include "effect/tolvanek_program.h"

void TOLVANEK_Program::draw_bars() {}

void TOLVANEK_Program::draw_pill(double, double, double, double, double) {}

void TOLVANEK_Program::draw_wrapped_text(double, double, double, double, double) {}
