// The factory presets by name, for tools: lookup by name and the list grouped the way the preset menu
// groups them ("Default", "Factory", "Harmonizer", "Split").
//
// Both read the program's own factory tables (names at `fact_nm`, category bounds `fc_harm` and
// `fc_split`), so the program's init section must have run.
#pragma once

#include <string>

#include "effect/tolvanek_program.h"

namespace tolvanek {

// The factory row whose name equals `name` without regard to ASCII case, or -1.
int find_factory_preset(TOLVANEK_Program& p, const std::string& name);

// One line per category name, each followed by its presets' names indented by two blanks.
std::string factory_preset_list(TOLVANEK_Program& p);

}  // namespace tolvanek
