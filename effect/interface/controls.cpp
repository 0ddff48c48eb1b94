#include "effect/tolvanek_program.h"

void TOLVANEK_Program::draw_face_controls() {}

void TOLVANEK_Program::draw_status_lines() {}

void TOLVANEK_Program::draw_footswitch() {}

void TOLVANEK_Program::handle_face_pointer() {}
