// The 5 x 7 dot-matrix font and text of the displays. The font lives in 448 memory slots from `dmf`: row r
// (0 = top) of character code c (32..95) is the slot dmf + (c - 32) x 7 + r, a 5-bit mask whose 16 is the
// leftmost dot. It is built once per program instance; codes without a glyph stay blank.
#include <algorithm>
#include <iterator>

#include "effect/tolvanek_program.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/slots.h"

using jsfx::script::mem;
using jsfx::script::truth;

namespace {

// Unpacks a constant glyph table into script memory and paints strings from it, one square per
// dot. build_dot_font_once must run before draw_dot_matrix_text in the frame, since it sets the
// base address `dmf` that both define_glyph and the text drawing count from. Text drawing looks up
// seven row masks per character and tests five bits in each, so unlit dots are painted too and the
// matrix stays visible.
constexpr double font_base = 765400;
constexpr double font_slots = 448;

struct Glyph {
    char code;
    double rows[7];
};

// K, Q, W, Z and most punctuation have no entry and print as blank cells. In a row mask the bits
// read left to right: 14 is 8 + 4 + 2, the three middle dots.
constexpr Glyph glyphs[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}}, {'C', {14, 17, 16, 16, 16, 17, 14}},
    {'D', {28, 18, 17, 17, 17, 18, 28}}, {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}}, {'I', {14, 4, 4, 4, 4, 4, 14}},
    {'J', {7, 2, 2, 2, 2, 18, 12}},      {'L', {16, 16, 16, 16, 16, 16, 31}}, {'M', {17, 27, 21, 21, 17, 17, 17}},
    {'N', {17, 25, 21, 19, 17, 17, 17}}, {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 30, 16, 16, 16}},
    {'R', {30, 17, 17, 30, 20, 18, 17}}, {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},
    {'U', {17, 17, 17, 17, 17, 17, 14}}, {'V', {17, 17, 17, 17, 17, 10, 4}},  {'X', {17, 17, 10, 4, 10, 17, 17}},
    {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'.', {0, 0, 0, 0, 0, 12, 12}},      {'#', {10, 10, 31, 10, 31, 10, 10}},
    {'+', {0, 4, 4, 31, 4, 4, 0}},       {'-', {0, 0, 0, 31, 0, 0, 0}},       {'0', {14, 17, 19, 21, 25, 17, 14}},
    {'1', {4, 12, 4, 4, 4, 4, 14}},      {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},   {'6', {6, 8, 16, 30, 17, 17, 14}},
    {'7', {31, 1, 2, 4, 8, 8, 8}},       {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {'(', {2, 4, 8, 8, 8, 4, 2}},        {')', {8, 4, 2, 2, 2, 4, 8}},        {'%', {24, 25, 2, 4, 8, 19, 3}},
};
static_assert(std::size(glyphs) == 39);

}  // namespace

// The code is not range-checked: it must lie within 32..95, or the rows land outside the font's
// slots. 'A' is 65, so its rows start 33 x 7 = 231 slots after `dmf`.
void TOLVANEK_Program::define_glyph(double code, double r0, double r1, double r2, double r3, double r4, double r5,
                                    double r6) {
    const double first = dmf + (code - 32) * 7;
    const double rows[7] = {r0, r1, r2, r3, r4, r5, r6};
    for (int r = 0; r < 7; ++r) mem(*this, first + r) = rows[r];
}

void TOLVANEK_Program::build_dot_font_once() {
    // Set before the early return, so the address is valid on every run, not just the one that
    // builds the font.
    dmf = font_base;
    if (truth(dm_ok)) return;
    // Clearing first is what makes codes without a glyph read as seven empty rows.
    clear_memory_run(dmf, font_slots);
    for (const Glyph& g : glyphs)
        define_glyph(g.code, g.rows[0], g.rows[1], g.rows[2], g.rows[3], g.rows[4], g.rows[5], g.rows[6]);
    dm_ok = 1;
}

// x and y are the centre of the first character's top left dot, and pitch is the distance between
// dot centres. Style 0 paints every dot in the unlit colour, 2 adds a glow, 3 is a medium amber
// and other values a dimmer one.
void TOLVANEK_Program::draw_dot_matrix_text(double text, double x, double y, double pitch, double style) {
    const int32_t length = jsfx::script::loop_count(string_length(text));
    if (length <= 0) return;
    const double dot = std::max(0.7, 0.86 * pitch);
    const double side = std::max(1.0, dot * sc), glow_side = std::max(1.0, 2 * dot * sc);
    const bool glowing = jsfx::script::eq(style, 2);
    for (int32_t k = 0; k < length; ++k) {
        double code = string_char(text, k);
        if (code >= 97 && code <= 122) code -= 32;
        // Lower case has already been folded to capitals. Codes still outside the font, and NaN
        // through the negated test, become a space, which keeps the memory reads inside the table.
        if (!(code >= 32 && code <= 95)) code = 32;
        const double first_row = dmf + (code - 32) * 7;
        for (int r = 0; r < 7; ++r) {
            const double row = mem(*this, first_row + r);
            for (int c = 0; c < 5; ++c) {
                const bool lit = jsfx::script::iand(row, 16 >> c) != 0;
                // A character takes six columns, five of dots and one empty: column 3 of character
                // 2 sits 15 pitches from x.
                const double cx = screen_x(x + (6 * k + c) * pitch), cy = screen_y(y + r * pitch);
                // The glow, twice as wide as the dot, goes down before the dot so that the dot's
                // own colour stays solid on top.
                if (lit && glowing) {
                    call_builtin(jsfx::builtins::gfx_set, 1.0, 0.6, 0.15, 0.28);
                    call_builtin(jsfx::builtins::gfx_rect, cx - glow_side / 2, cy - glow_side / 2, glow_side, glow_side);
                }
                if (!lit || jsfx::script::eq(style, 0))
                    call_builtin(jsfx::builtins::gfx_set, 0.13, 0.085, 0.045, 1.0);
                else if (glowing)
                    call_builtin(jsfx::builtins::gfx_set, 1.0, 0.76, 0.33, 1.0);
                else if (jsfx::script::eq(style, 3))
                    call_builtin(jsfx::builtins::gfx_set, 0.86, 0.58, 0.22, 1.0);
                else
                    call_builtin(jsfx::builtins::gfx_set, 0.6, 0.38, 0.13, 1.0);
                call_builtin(jsfx::builtins::gfx_rect, cx - side / 2, cy - side / 2, side, side);
            }
        }
    }
}
