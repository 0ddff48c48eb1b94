#!/usr/bin/env bash
# TOLVANEK's editor in a real host: the Ardour 7 GUI under Xvfb, driven by synthetic input (xdotool).
#   1. the editor opens embedded in Ardour's plug-in window, whole, and draws the pedal (screenshot);
#   2. a drag on the PITCH knob and a click on the footswitch change "Pitch" and "On" on Ardour's side:
#      the session saved with Ctrl+S holds the new values;
#   3. the keyboard reaches the plug-in inside the host's window: a click on Save opens the name
#      dialog, "Lead" typed with the pointer outside the editor and Return write "01 Lead.qvpreset"
#      into the preset folder (QUORVEL_PRESETS_DIR, a temporary folder here); afterwards Ctrl+S over
#      the editor reaches Ardour again.
#
# Run by hand from the project root after a build (Ardour is not among make test's packages):
#   apt-get install -y ardour xvfb xdotool x11-utils imagemagick
#   tools/check-editor-in-ardour.sh [BUILD_DIR [SHOT.png]]   (default: build, out/editor-in-ardour.png)
#   ARDOUR_GUI_WM=openbox tools/check-editor-in-ardour.sh       (the same under a window manager)
# Prints one line per check ("PASS ..." / "FAIL ..."); exits 0 when all pass. The run's logs stay in
# the work folder it prints.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/ardour-gui-lib.sh"
ardour_gui_open "${1:-build}" "${2:-out/editor-in-ardour.png}" check || exit 1
failures=0
result() {  # result PASS|FAIL TEXT
  echo "$1 $2"
  [ "$1" = PASS ] || failures=$((failures + 1))
}

# ---- 1. embedded, whole, drawn ----
ardour_gui_wait_draw
ardour_gui_find_view || { result FAIL "editor embedded: no TOLVANEK window inside Ardour's plug-in window"; exit 1; }
read -r win_x win_y win_w win_h < <(ardour_gui_geometry "$plugin_window")
read -r view_x view_y view_w view_h < <(ardour_gui_geometry "$plugin_view")
echo "plug-in window ${win_w}x${win_h}+${win_x}+${win_y}, editor ${view_w}x${view_h}+${view_x}+${view_y}"
inside=$(( view_x >= win_x && view_y >= win_y && view_x + view_w <= win_x + win_w && view_y + view_h <= win_y + win_h ))
drawn=no
grep -q '^@gfx ' "$work/ardour.log" && drawn=yes
import -window "$plugin_window" "$work/shot.png"
# 256 colours without dithering keep the file small and the picture as it was.
convert "$work/shot.png" -dither None -colors 256 "PNG8:$out"
import -window "$plugin_view" "$work/view-start.png"
# A blank or single-colour window has no spread of grey levels.
spread=$(convert "$work/view-start.png" -colorspace gray -format '%[fx:int(standard_deviation*1000)]' info:)
if [ "$inside" = 1 ] && [ "$drawn" = yes ] && [ "$view_w" = 460 ] && [ "$view_h" = 690 ] && [ "$spread" -gt 50 ]; then
  result PASS "editor embedded: ${view_w}x${view_h} inside the plug-in window, drawing; screenshot $out"
else
  result FAIL "editor embedded: inside=$inside drawn=$drawn size=${view_w}x${view_h} (want 460x690) grey spread=$spread"
fi

# Layout units (the pedal's 512 x 768 layout, scaled to fit and centred) to screen pixels.
to_screen() {
  awk -v lx="$1" -v ly="$2" -v vx="$view_x" -v vy="$view_y" -v w="$view_w" -v h="$view_h" 'BEGIN {
    s = w / 512 < h / 768 ? w / 512 : h / 768
    ox = int((w - 512 * s) / 2); oy = int((h - 768 * s) / 2)
    printf "%d %d\n", vx + ox + lx * s + 0.5, vy + oy + ly * s + 0.5 }'
}
# The value Ardour stores for one of the plug-in's controls in the session file.
session_value() {
  python3 - "$session_file" "$1" <<'PY'
import sys, xml.etree.ElementTree as ET
for proc in ET.parse(sys.argv[1]).getroot().iter("Processor"):
    if proc.get("type") == "vst3":
        for c in proc.findall("Controllable"):
            if c.get("name") == sys.argv[2]:
                print(c.get("value"))
PY
}
# Ctrl+S with the pointer at screen (X, Y), then waits for the new session file.
save_session() {
  local before i
  before=$(stat -c %y "$session_file")
  xdotool mousemove "$1" "$2"
  sleep 0.3
  xdotool key ctrl+s
  for i in $(seq 1 20); do
    sleep 0.25
    [ "$(stat -c %y "$session_file")" != "$before" ] && { sleep 0.5; return 0; }
  done
  return 1
}

# ---- 2. a drag on PITCH and a click on the footswitch reach Ardour ----
pitch_before=$(session_value Pitch)
on_before=$(session_value On)
read -r px py < <(to_screen 254.5 311)
read -r qx qy < <(to_screen 354.5 211)
xdotool mousemove "$px" "$py"
sleep 0.3
xdotool mousedown 1
sleep 0.2
for i in $(seq 1 10); do
  xdotool mousemove $((px + (qx - px) * i / 10)) $((py + (qy - py) * i / 10))
  sleep 0.1
done
sleep 0.2
xdotool mouseup 1
sleep 0.5
import -window "$plugin_view" "$work/view-pitch.png"
read -r fx fy < <(to_screen 255.5 618)
xdotool mousemove "$fx" "$fy"
sleep 0.3
xdotool click 1
sleep 0.8
import -window "$plugin_view" "$work/view-footswitch.png"
# On Ardour's own part of the plug-in window.
if save_session $((win_x + win_w / 2)) $((win_y + (view_y - win_y) / 2)); then
  pitch_after=$(session_value Pitch)
  on_after=$(session_value On)
  # 100 units right and 100 up at 0.07 semitone a unit, whole semitones in STEP mode.
  if awk -v v="$pitch_after" 'BEGIN { exit !(v > 13.5 && v < 14.5) }'; then
    result PASS "PITCH drag: Ardour's Pitch $pitch_before -> $pitch_after"
  else
    result FAIL "PITCH drag: Ardour's Pitch $pitch_before -> $pitch_after (want 14)"
  fi
  changed=$(compare -metric AE "$work/view-pitch.png" "$work/view-footswitch.png" null: 2>&1 | cut -d' ' -f1)
  if [ "$on_before" = 1 ] && [ "$on_after" = 0 ] && [ "${changed%.*}" -gt 100 ]; then
    result PASS "footswitch click: Ardour's On $on_before -> $on_after, $changed pixels redrawn"
  else
    result FAIL "footswitch click: Ardour's On $on_before -> $on_after (want 1 -> 0), $changed pixels redrawn"
  fi
else
  result FAIL "PITCH drag and footswitch click: Ctrl+S did not save the session"
fi

# ---- 3. the keyboard reaches the name dialog ----
# Whether the host gets its shortcuts over the editor before the dialog (without a window manager
# Ardour acts on none there), to compare with after it.
read -r cx cy < <(to_screen 256 400)
host_keys_before=no
save_session "$cx" "$cy" && host_keys_before=yes
read -r sx sy < <(to_screen 469 22.5)
xdotool mousemove "$sx" "$sy"
sleep 0.3
xdotool click 1
taken=no
for i in $(seq 1 20); do
  sleep 0.1
  grep -q '^keyboard take' "$work/ardour.log" && { taken=yes; break; }
done
import -window "$plugin_window" "$work/name-dialog.png"
# Away from the editor: only the keyboard focus can bring the keys to it now.
xdotool mousemove $((win_x + win_w + 40)) $((win_y + win_h / 2))
sleep 0.5
xdotool type --delay 80 Lead
sleep 0.3
xdotool key Return
preset="$work/presets/TOLVANEK/01 Lead.qvpreset"
for i in $(seq 1 20); do
  [ -f "$preset" ] && break
  sleep 0.25
done
if [ -f "$preset" ]; then
  result PASS "name dialog: \"Lead\" typed, Return -> $(basename "$preset") ($(stat -c %s "$preset") bytes)"
else
  keys=$(grep -c '^key ' "$work/ardour.log")
  result FAIL "name dialog: no $(basename "$preset") (keyboard taken: $taken, keys the editor saw: $keys)"
fi

# Once the dialog has closed the host has the keyboard again as before it.
host_keys_after=no
save_session "$cx" "$cy" && host_keys_after=yes
if [ $host_keys_before = yes ] && [ $host_keys_after = yes ]; then
  result PASS "keyboard given back: Ctrl+S over the editor saves the session before and after the dialog"
elif [ $host_keys_before = no ] && [ $host_keys_after = no ]; then
  echo "SKIP keyboard given back: Ardour took no Ctrl+S over the editor even before the dialog (no window manager?)"
else
  result FAIL "keyboard given back: Ctrl+S over the editor saved the session before the dialog: $host_keys_before, after: $host_keys_after"
fi

[ $failures = 0 ] && echo "ALL CHECKS PASSED" || echo "$failures CHECK(S) FAILED"
[ $failures = 0 ]
