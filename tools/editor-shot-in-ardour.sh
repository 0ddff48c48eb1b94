#!/usr/bin/env bash
# Opens TOLVANEK's own editor embedded in the Ardour 7 GUI under Xvfb, with no clicks, and saves a
# screenshot of Ardour's plug-in window: a session with one TOLVANEK track is built headless, its
# plug-in window is marked open in the session file, and a seeded configuration starts Ardour's
# "None (Dummy)" engine without the first-run dialogs (tools/ardour-gui-lib.sh).
#
# Usage: tools/editor-shot-in-ardour.sh [BUILD_DIR [OUT.png]]   (default: build, out/editor-in-ardour.png)
# Prints "PLUGIN VIEW EMBEDDED: yes" when a window of the plug-in (WM_CLASS TOLVANEK) sits inside
# Ardour's plug-in window, and "DRAW SECTION RAN: yes" when the editor's frame tick ran there.
# Needs Debian's ardour, xvfb, xdotool, x11-utils and imagemagick packages (not part of CI).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/ardour-gui-lib.sh"
ardour_gui_open "${1:-build}" "${2:-out/editor-in-ardour.png}" shot || exit 1
ardour_gui_wait_draw
echo "window: $(xdotool getwindowname "$plugin_window") $(xwininfo -id "$plugin_window" | awk '/Width|Height/{printf "%s%s ", $1, $2}')"
embedded=no
if ardour_gui_find_view; then
  embedded=yes
  echo "  plug-in view $plugin_view $(xwininfo -id "$plugin_view" | awk '/Width|Height/{printf "%s%s ", $1, $2}')"
fi
echo "PLUGIN VIEW EMBEDDED: $embedded"
ran=no
grep -q '^@gfx ' "$work/ardour.log" && ran=yes
echo "DRAW SECTION RAN: $ran"
import -window "$plugin_window" "$out"
echo "saved $out"
[ "$embedded" = yes ] && [ "$ran" = yes ]
