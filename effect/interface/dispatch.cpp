#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

void TOLVANEK_Program::name_editor_guard() {}

void TOLVANEK_Program::pointer_dispatch() {}

double TOLVANEK_Program::hit_rect(double x, double y, double w, double h) {
    return jsfx::script::as_bool(lx >= x && lx < x + w && ly >= y && ly < y + h);
}

double TOLVANEK_Program::hit_circle(double r, double x, double y) {
    const double dx = lx - x, dy = ly - y;
    return jsfx::script::as_bool(dx * dx + dy * dy < r * r);
}
