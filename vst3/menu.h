// The menu strings of gfx_showmenu: items joined by "|", each with prefixes "#" (disabled), "!"
// (checked), ">" (opens a submenu titled by the label) and "<" (last item of its submenu). Entries
// are numbered from 1 in the order they appear, submenus included; titles and separators take no
// number; an empty label is a separator unless it carries "<".
#pragma once

#include <vector>

#include "platform/window/window.h"

namespace jsfx::vst3 {

// The menu described by `text` (null: an empty menu).
std::vector<platform::MenuItem> parse_menu(const char* text);

}  // namespace jsfx::vst3
