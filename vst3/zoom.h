// The editor's zoom: a per-user preference shared by every instance, kept in a small text file named
// after the program; and the sizes derived from it.
#pragma once

#include <string>

#include "runtime/descriptor.h"

namespace jsfx::vst3 {

constexpr double min_zoom = 0.5;
constexpr double max_zoom = 2.0;

// A program's name without a trailing " v<digit>..." version or " (...)" remark, with "/", "\\" and ":"
// made "_"; "plugin" for none.
std::string program_short_name(const char* display_name);

// The preference file of a program named `display_name` (null: "plugin"): the folder is
// JSFX_PREFERENCES_DIR when set (even empty), else the platform's preferences folder; "" when that
// is empty.
std::string ui_scale_path(const char* display_name);
std::string ui_scale_path(const ProgramDescriptor& d);

// The zoom stored at `path`: 1.0 for an empty path, a missing or unreadable file, or a value outside
// 0.5..2.
double read_ui_scale(const std::string& path);

// Writes the zoom and a newline by temporary file and rename, making the folders first. False when it
// could not be written (the old file then stays).
bool write_ui_scale(const std::string& path, double zoom);

// z limited to 0.5..2; not a number gives 0.5.
double clamp_zoom(double z);

// The nearest integer of v, halves away from zero, limited to +-1e9 (not a number: 0).
int round_size(double v);

}  // namespace jsfx::vst3
