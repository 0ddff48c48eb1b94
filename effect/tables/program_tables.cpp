// The static description of TOLVANEK_Program: descriptor, slider table, named strings, embedded files.
#include "effect/tolvanek_program.h"
#include "resources/embedded_sheets.h"

// clang-format off
const jsfx::SliderDescriptor TOLVANEK_Program::sliders[18] = {
    // number, default, min, max, increment, shape, options, label
    {1, 0, -15, 15, 0.01, "", nullptr, "Pitch (semitones)"},
    {2, 1, 0, 1, 1, "", "Free\tStep", "Step"},
    {3, 0, 0, 1, 1, "", "Tune\tOct", "Mode"},
    {4, 0, -100, 100, 0.1, "", nullptr, "Octave (%)"},
    {5, 0, 0, 3, 1, "", "LD\tLD0\tPG\tStudio", "Engine"},
    {6, 1, 0, 1, 1, "", "Off\tOn", "On"},
    {7, 20, 20, 500, 1, "", nullptr, "Low cut (Hz)"},
    {8, 20000, 1500, 20000, 1, "", nullptr, "High cut (Hz)"},
    {9, 100, 0, 100, 0.1, "", nullptr, "Mix (%)"},
    {10, 0, 0, 1, 1, "", "Off\tOn", "Harmony"},
    {11, 4, 0, 11, 1, "", "C\tC#\tD\tD#\tE\tF\tF#\tG\tG#\tA\tA#\tB", "Key"},
    {12, 0, 0, 7, 1, "", "Major\tMinor\tHarmonic minor\tDorian\tPhrygian\tMixolydian\tMinor pentatonic\tBlues", "Scale"},
    {13, 4, -12, 12, 1, "", nullptr, "Voice 1 (semitones)"},
    {14, 7, -12, 12, 1, "", nullptr, "Voice 2 (semitones)"},
    {15, 0, -12, 12, 1, "", nullptr, "Voice 3 (semitones)"},
    {16, -6, -24, 6, 0.1, "", nullptr, "Harmony level (dB)"},
    {17, 1, 0, 1, 1, "", "Off\tOn", "Spread"},
    {18, 50, 0, 100, 0.1, "", nullptr, "Harmony Dry/Wet (%)"},
};
// clang-format on

const jsfx::ProgramDescriptor TOLVANEK_Program::descriptor = {
    "TOLVANEK (by Quorvel)", 2, 2, 460, 690, 60, TOLVANEK_Program::sliders, 18, 1, "TOLVANEK_NamedV1",
    8388608, 0, 0,
};

// The array's size comes from string_name_count, so the two must change together: surplus names do
// not compile, while missing ones leave null pointers at the end.
const char* const TOLVANEK_Program::string_names[TOLVANEK_Program::string_name_count] = {
    "ls_ver", "ub_folder", "name_byte", "pt_tail", "pt_char", "pt_byte", "pt_measure", "pt_visible", "name_edit",
    "name_show", "lab", "cutv", "fsl", "fs0", "fs1", "fs2", "fs3", "fs4", "dmv", "dmk", "w1", "w2", "nmv",
    "pn", "un", "name_label", "zk",
};

namespace {
// Builds one table entry from the sheet with the same id, so id and contents cannot drift apart.
// Name, data and size are taken over from the sheet's own fields.
jsfx::EmbeddedFile sheet_row(int id) {
    const tolvanek::resources::Sheet& s = tolvanek::resources::sheet(id);
    return jsfx::EmbeddedFile{id, s.name, s.data, s.size};
}
}  // namespace

// Each sheet's id equals its position here; a new sheet goes at the end, with embedded_file_count
// raised to match. The entries come from calls to an ordinary function, not a constexpr one, so
// static initialisers in other source files must not rely on this table being filled already.
const jsfx::EmbeddedFile TOLVANEK_Program::embedded_files[TOLVANEK_Program::embedded_file_count] = {
    sheet_row(0), sheet_row(1), sheet_row(2), sheet_row(3),
};
