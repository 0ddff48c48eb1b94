#include "effect/tolvanek_program.h"

void TOLVANEK_Program::poll_name_keys() {}

void TOLVANEK_Program::edit_preset_name(double) {}

void TOLVANEK_Program::delete_confirm_pointer() {}

void TOLVANEK_Program::draw_delete_confirmation() {}

void TOLVANEK_Program::draw_name_dialog_step() {}
