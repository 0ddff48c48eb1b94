// The drawing built-ins of the script language, as the generated program calls them.
//
// Every built-in takes the program and its arguments as pointers to doubles (the argument count and an
// array where arguments are optional), returns a double and never throws. Without a drawing context
// (Program::gfx null) a built-in draws nothing and answers as listed. Families: primitives
// (primitive_builtins.cpp), text (text_builtins.cpp), images (image_builtins.cpp), input
// (input_builtins.cpp).
#pragma once

#include "runtime/program.h"

namespace jsfx::builtins {

// ---- drawing state and primitives ----
double gfx_set(Program& p, int n, double* const* a);        // r[, g, b[, a[, mode[, dest[, a2]]]]] -> 0
double gfx_rect(Program& p, int n, double* const* a);       // x, y, w, h[, filled] -> 0
double gfx_line(Program& p, int n, double* const* a);       // x1, y1, x2, y2[, aa] -> 0
double gfx_lineto(Program& p, int n, double* const* a);     // x, y[, aa] -> x
double gfx_circle(Program& p, int n, double* const* a);     // x, y, r[, fill[, aa]] -> 0
double gfx_arc(Program& p, int n, double* const* a);        // x, y, r, ang1, ang2[, aa] -> 0
double gfx_triangle(Program& p, int n, double* const* a);   // x1, y1, x2, y2, x3, y3[, x4, y4 ...] -> 0
double gfx_roundrect(Program& p, int n, double* const* a);  // x, y, w, h, radius[, aa] -> 0
double gfx_gradrect(Program& p, int n, double* const* a);   // x, y, w, h, r, g, b, a[, 4 x-deltas[, 4 y-deltas]]
double gfx_getpixel(Program& p, double* r, double* g, double* b);  // -> the new r
double gfx_setpixel(Program& p, double* r, double* g, double* b);  // -> r

// ---- text ----
double gfx_setfont(Program& p, int n, double* const* a);     // index[, face, size, flags] -> 1 or 0
double gfx_measurestr(Program& p, double* str, double* w, double* h);  // -> str
double gfx_drawstr(Program& p, int n, double* const* a);     // str[, flags, right, bottom] -> str
double gfx_drawnumber(Program& p, double* number, double* digits);     // -> number

// ---- images ----
double gfx_setimgdim(Program& p, double* image, double* w, double* h);  // -> 1 when made or resized
double gfx_getimgdim(Program& p, double* image, double* w, double* h);  // -> height
double gfx_loadimg(Program& p, double* image, double* file);            // -> the slot, or -1
double gfx_blit(Program& p, int n, double* const* a);  // source, scale, rotation[, ...] -> source

// ---- input ----
double gfx_getchar(Program& p, int n, double* const* a);      // [c] -> key, held flag or window flags
double gfx_showmenu(Program& p, int n, double* const* a);     // menu -> chosen item or 0
double gfx_getdropfile(Program& p, int n, double* const* a);  // index[, string] -> 1 or 0
double gfx_setcursor(Program& p, int n, double* const* a);    // id -> 0

}  // namespace jsfx::builtins
