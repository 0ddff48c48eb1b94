// The 32 factory presets, built into `fact` / `factx` on every init run.
//
// Rows 0..11 are pedal-only (no extension row: applying them gives the harmony defaults and switches the
// harmonizer off); rows 12..31 carry a full harmony setting. Row r's name is string literal 10001 + r.
#include "effect/tolvanek_program.h"
#include "runtime/slots.h"

using jsfx::script::mem;
using jsfx::script::truth;

namespace {

// Pedal sliders 1..5, 7, 8 of one factory row; "On" is always 1.
struct FactoryPedal {
    double pitch, step, mode, octave, engine, low_cut, high_cut;
};

// The harmony setting of rows 12..31 (Mix stays 100, Harmony is on).
struct FactoryHarmony {
    double key, scale, voice1, voice2, voice3, level, spread;
};

constexpr int studio = 3;

constexpr FactoryPedal pedal_rows[32] = {
    {0, 1, 0, 0, 0, 20, 20000},      {-1, 1, 0, 0, 0, 20, 20000},    {-2, 1, 0, 0, 0, 20, 20000},
    {-3, 1, 0, 0, 0, 20, 20000},     {-4, 1, 0, 0, 0, 20, 20000},    {-5, 1, 0, 0, 0, 20, 20000},
    {-7, 1, 0, 0, 0, 20, 20000},     {-12, 1, 0, 0, 0, 20, 20000},   {0, 1, 1, -50, 0, 20, 20000},
    {0, 1, 1, 50, 0, 20, 20000},     {0, 1, 1, -100, 0, 20, 4000},   {-5, 1, 0, 0, studio, 20, 20000},
    {0, 1, 0, 0, 0, 20, 20000},      {0, 1, 0, 0, 0, 20, 20000},     {-2, 1, 0, 0, 0, 20, 20000},
    {0, 1, 0, 0, 0, 20, 20000},      {0, 1, 0, 0, 0, 20, 20000},     {0, 1, 0, 0, 0, 20, 20000},
    {0, 1, 0, 0, 0, 20, 20000},      {0, 1, 0, 0, 0, 20, 20000},     {0, 1, 0, 0, 0, 20, 20000},
    {0, 1, 0, 0, 0, 20, 20000},      {0, 1, 0, 0, 0, 20, 20000},     {0, 1, 0, 0, 0, 20, 20000},
    {0, 1, 0, 0, 0, 20, 20000},      {-2, 1, 0, 0, 0, 20, 20000},    {0, 1, 0, 0, 0, 20, 20000},
    {0, 1, 0, 0, 0, 20, 20000},      {0, 1, 0, 0, 0, 20, 20000},     {0, 1, 0, 0, 0, 20, 20000},
    {0, 1, 0, 0, 0, 20, 20000},      {0, 1, 0, 0, 0, 20, 20000},
};

constexpr int first_harmony_row = 12;

// Keys: C 0, D 2, E 4, G 7, A 9. Scales: Major 0, Minor 1, Harmonic minor 2, Dorian 3, Phrygian 4,
// Mixolydian 5, Minor pentatonic 6, Blues 7.
constexpr FactoryHarmony harmony_rows[32 - first_harmony_row] = {
    {4, 1, 4, 0, 0, -2, 1},     // Twin Lead E Minor
    {9, 1, 4, 0, 0, -2, 1},     // Twin Lead A Minor
    {2, 1, 4, 0, 0, -2, 1},     // Twin Lead D Drop
    {4, 0, 4, 0, 0, -4, 0},     // Thirds Up E Major
    {7, 0, -9, 0, 0, -4, 0},    // Sixths Below G
    {4, 0, 4, 7, 0, -6, 1},     // Triad E Major
    {0, 0, 4, 7, 12, -8, 1},    // Choir C Major
    {4, 4, 4, 7, 0, -5, 1},     // Phrygian E
    {9, 2, 4, 9, 0, -5, 1},     // Neo-Classic A
    {4, 5, 7, 12, 0, -5, 1},    // Fifths Octave E
    {4, 6, 5, 10, 0, -6, 1},    // Quartal E Pent
    {9, 7, 5, 0, 0, -5, 0},     // Blues Fourths A
    {4, 1, 12, -12, 0, -6, 1},  // Wide Octaves
    {2, 1, 12, -12, 0, -6, 1},  // Wide Octaves Drop
    {4, 1, 7, -5, 0, -6, 1},    // Wide Fifths
    {4, 1, 4, -9, 0, -5, 1},    // Wide Thirds
    {9, 1, 9, -4, 0, -5, 1},    // Wide Sixths A
    {4, 4, -12, -5, 0, -5, 1},  // Low Wall E
    {7, 0, 12, 7, 4, -9, 1},    // Shimmer G
    {4, 3, 4, 7, -12, -7, 1},   // Wide Dorian E
};

// Slots 0..8 of a fresh factory row: used, Pitch, Step, Mode, Octave, Engine, On, Low cut, High cut.
constexpr double row_defaults[9] = {1, 0, 1, 0, 0, 0, 1, 20, 20000};

// The harmony defaults of sliders 9..17.
constexpr double harmony_defaults[9] = {100, 0, 4, 0, 4, 7, 0, -6, 1};

}  // namespace

void TOLVANEK_Program::build_factory_presets() {
    for (int r = 0; r < 32; ++r) {
        begin_factory_preset(r);
        const FactoryPedal& p = pedal_rows[r];
        const double values[9] = {1, p.pitch, p.step, p.mode, p.octave, p.engine, 1, p.low_cut, p.high_cut};
        for (int slot = 1; slot <= 8; ++slot)
            if (values[slot] != row_defaults[slot]) set_factory_param(slot, values[slot]);
        if (r >= first_harmony_row) {
            const FactoryHarmony& h = harmony_rows[r - first_harmony_row];
            set_factory_harmony(h.voice1, h.voice2, h.voice3, h.key, h.level, h.scale, h.spread);
        }
        mem(*this, fact_nm + r) = 10001 + r;
    }
}

void TOLVANEK_Program::begin_factory_preset(double row) {
    fact_p = fact + 12 * row;
    for (int slot = 0; slot <= 8; ++slot) mem(*this, fact_p + slot) = row_defaults[slot];
    factx_p = factx + 10 * row;
    for (int slot = 0; slot < 10; ++slot) mem(*this, factx_p + slot) = 0;
}

void TOLVANEK_Program::set_factory_param(double number, double value) {
    if (number <= 8) {
        mem(*this, fact_p + number) = value;
        return;
    }
    if (!truth(mem(*this, factx_p))) {
        mem(*this, factx_p) = 1;
        for (int slot = 1; slot <= 9; ++slot) mem(*this, factx_p + slot) = harmony_defaults[slot - 1];
    }
    mem(*this, factx_p + number - 8) = value;
}

void TOLVANEK_Program::set_factory_harmony(double voice1, double voice2, double voice3, double key, double level,
                                           double scale, double spread) {
    set_factory_param(10, 1);
    set_factory_param(11, key);
    set_factory_param(12, scale);
    set_factory_param(13, voice1);
    set_factory_param(14, voice2);
    set_factory_param(15, voice3);
    set_factory_param(16, level);
    set_factory_param(17, spread);
}

double TOLVANEK_Program::harmony_param_default(double number) {
    for (int n = 9; n <= 17; ++n)
        if (jsfx::script::eq(number, n)) return harmony_defaults[n - 9];
    return 0;
}

double TOLVANEK_Program::is_pedal_param(double number) {
    return jsfx::script::as_bool(number >= 1 && number <= 8 && !jsfx::script::eq(number, 6));
}
