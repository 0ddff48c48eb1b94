/*
 * Wraps the text and image calls; measure_string hands its two results back through the caller's
 * references, measured in the current font.
 */
#include "effect/tolvanek_program.h"
#include "runtime/gfx/gfx_builtins.h"

void TOLVANEK_Program::measure_string(double text, double& width, double& height) {
    jsfx::builtins::gfx_measurestr(*this, &text, &width, &height);
}

double TOLVANEK_Program::draw_string(double text) { return call_builtin(jsfx::builtins::gfx_drawstr, text); }

double TOLVANEK_Program::load_image(double image, double file) {
    return jsfx::builtins::gfx_loadimg(*this, &image, &file);
}
