// Per-user folders of this platform. A macOS port replaces folders.cpp only.
#pragma once

#include <string>

namespace jsfx::platform {

// The environment variable's value, or "" when unset.
std::string env(const char* name);

// Default folder of the shared-memory files (".gmem") when JSFX_GMEM_DIR is unset:
// $XDG_DATA_HOME/Quorvel/JSFX, XDG_DATA_HOME defaulting to $HOME/.local/share. "" when HOME is unset or empty.
std::string default_gmem_folder();

// Default root of the shared preset folders when QUORVEL_PRESETS_DIR is unset:
// $XDG_DATA_HOME/Quorvel Audio/Presets under the same rule.
std::string default_preset_folder();

// The running program's own file (through /proc/self/exe here); "" when it cannot be told.
std::string executable_path();

// Default folder of per-user preferences (the editor's zoom) when JSFX_PREFERENCES_DIR is unset:
// $XDG_CONFIG_HOME/Quorvel/JSFX, XDG_CONFIG_HOME defaulting to $HOME/.config. "" when HOME is unset or empty.
std::string default_preferences_folder();

// Creates the folder and its parents; false when it does not exist afterwards.
bool make_folders(const std::string& path);

}  // namespace jsfx::platform
