#include "effect/tolvanek_program.h"

void TOLVANEK_Program::draw_preset_menus() {}

void TOLVANEK_Program::preset_menu_pointer() {}

void TOLVANEK_Program::save_menu_pointer() {}

void TOLVANEK_Program::draw_panel(double, double, double, double) {}

void TOLVANEK_Program::draw_menu_item(double, double, double, double, double, double, double) {}

void TOLVANEK_Program::user_preset_label(double, double) {}

void TOLVANEK_Program::save_as_new_preset() {}

double TOLVANEK_Program::preset_category(double) { return 0; }
