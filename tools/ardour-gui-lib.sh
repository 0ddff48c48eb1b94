# Shared steps of the scripts that drive TOLVANEK's editor inside the Ardour 7 GUI under Xvfb
# (tools/editor-shot-in-ardour.sh, tools/check-editor-in-ardour.sh). Source it; it sets no options.
#
#   ardour_gui_open BUILD OUT NAME      all of the steps below up to the plug-in window, in a new work
#                                       folder (printed); sets build, out (absolute), work, and
#                                       exports QUORVEL_PRESETS_DIR=WORK/presets (never the user's)
#   ardour_gui_require_tools            exits 2 when a needed program is missing
#   ardour_gui_prepare BUILD WORK NAME  scans the bundle, builds session WORK/NAME/NAME.ardour with one
#                                       TOLVANEK track whose plug-in window is marked open, and seeds a
#                                       HOME (WORK/home) whose Ardour starts the "None (Dummy)" engine
#                                       without first-run dialogs; sets session_file and exports HOME,
#                                       VST3_PATH
#   ardour_gui_start                    Xvfb on a free display, then Ardour on session_file (log in
#                                       WORK/ardour.log); sets DISPLAY, ardour_pid, xvfb_pid and an EXIT
#                                       trap that ends both; with ARDOUR_GUI_WM set (e.g. openbox) that
#                                       window manager runs too, as on a desktop (focus on click)
#   ardour_gui_wait_plugin_window       sets plugin_window (the "[VST3]" toplevel) or fails
#   ardour_gui_wait_draw                waits until the editor traced its first 60 frame ticks
#   ardour_gui_find_view                sets plugin_view (our window inside plugin_window, WM_CLASS
#                                       TOLVANEK) or fails
#   ardour_gui_geometry ID              prints "X Y WIDTH HEIGHT" (absolute position on the screen)
#
# Needs Debian's ardour, xvfb, xdotool, x11-utils and imagemagick packages (not part of CI).

ardour_gui_lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

ardour_gui_require_tools() {
  local tool
  for tool in ardour ardour7-lua Xvfb xdotool xwininfo xprop import python3; do
    command -v "$tool" >/dev/null || {
      echo "missing $tool (apt-get install ardour xvfb xdotool x11-utils imagemagick)" >&2
      exit 2
    }
  done
}

ardour_gui_open() {
  ardour_gui_require_tools
  build=$(realpath "$1")
  out=$(realpath -m "$2")
  work=$(mktemp -d "/tmp/tolvanek-$3.XXXXXX")
  echo "work folder: $work"
  mkdir -p "$(dirname "$out")" "$work/presets"
  export QUORVEL_PRESETS_DIR="$work/presets"
  ardour_gui_prepare "$build" "$work" "$3" && ardour_gui_start && ardour_gui_wait_plugin_window
}

ardour_gui_prepare() {
  local build=$1 name=$3
  ardour_gui_work=$2
  "$ardour_gui_lib_dir/check-bundle-in-ardour.sh" "$build/TOLVANEK.vst3" >/dev/null || { echo "FAILED: scan" >&2; return 1; }
  # Ardour keeps its configuration, its scan cache and the plug-in's zoom file under HOME.
  mkdir -p "$ardour_gui_work/home/.config/ardour7" "$ardour_gui_work/home/.cache"
  rm -rf "$ardour_gui_work/home/.cache/ardour7"
  cp -R "$HOME/.cache/ardour7" "$ardour_gui_work/home/.cache/ardour7" 2>/dev/null || true
  export VST3_PATH="$build"

  # The session, headless; then the plug-in window marked open (Ardour's <Extra><UI><Window>).
  local session="$ardour_gui_work/$name" ok=0 try
  for try in 1 2 3; do
    rm -rf "$session"
    timeout 120 ardour7-lua "$ardour_gui_lib_dir/ardour-editor-session.lua" "$session" "$name" \
      >"$ardour_gui_work/session.log" 2>&1
    grep -q '^SAVED' "$ardour_gui_work/session.log" && { ok=1; break; }
  done
  [ $ok = 1 ] || { echo "FAILED: no session"; cat "$ardour_gui_work/session.log"; return 1; }
  session_file="$session/$name.ardour"
  python3 - "$session_file" <<'PY' || { echo "FAILED: no TOLVANEK processor in the session"; return 1; }
import sys, xml.etree.ElementTree as ET
path = sys.argv[1]
tree = ET.parse(path)
root = tree.getroot()
extra = root.find("Extra") if root.find("Extra") is not None else ET.SubElement(root, "Extra")
ui = extra.find("UI") if extra.find("UI") is not None else ET.SubElement(extra, "UI")
marked = 0
for route in root.find("Routes").findall("Route"):
    for proc in route.findall("Processor"):
        if proc.get("type") == "vst3":
            ET.SubElement(ui, "Window", {"name": "P-%s-%s" % (route.get("id"), proc.get("id")), "visible": "1",
                                         "x-off": "0", "y-off": "0", "x-size": "-1", "y-size": "-1",
                                         "custom-ui": "1"})
            marked += 1
tree.write(path, encoding="UTF-8", xml_declaration=True)
sys.exit(0 if marked else 1)
PY

  # Ardour's first-run marker and an engine that starts by itself.
  export HOME="$ardour_gui_work/home"
  touch "$HOME/.config/ardour7/.a7"
  cat > "$HOME/.config/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
XML
}

ardour_gui_cleanup() {
  [ -n "${ardour_pid:-}" ] && kill "$ardour_pid" 2>/dev/null
  sleep 1
  [ -n "${ardour_pid:-}" ] && kill -9 "$ardour_pid" 2>/dev/null
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
  exec 3<&-
  wait 2>/dev/null
}

ardour_gui_start() {
  exec 3< <(exec Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp 2>"$ardour_gui_work/xvfb.log")
  xvfb_pid=$!
  local display
  read -r -t 20 display <&3 || { echo "FAILED: Xvfb did not start"; return 1; }
  export DISPLAY=":$display"
  if [ -n "${ARDOUR_GUI_WM:-}" ]; then
    "$ARDOUR_GUI_WM" >"$ardour_gui_work/wm.log" 2>&1 &
    wm_pid=$!
    sleep 1
  fi
  # The view traces its frame ticks, clicks and keyboard focus to Ardour's log.
  JSFX_VIEW_TRACE=1 ardour -n -a "$session_file" >"$ardour_gui_work/ardour.log" 2>&1 &
  ardour_pid=$!
  trap ardour_gui_cleanup EXIT
}

ardour_gui_wait_plugin_window() {
  local i
  plugin_window=
  for i in $(seq 1 120); do
    plugin_window=$(xdotool search --name '\[VST3\]$' 2>/dev/null | head -1 || true)
    [ -n "$plugin_window" ] && return 0
    kill -0 "$ardour_pid" 2>/dev/null || { echo "FAILED: ardour exited"; tail -20 "$ardour_gui_work/ardour.log"; return 1; }
    sleep 0.5
  done
  echo "FAILED: no plug-in window"
  import -window root "$ardour_gui_work/root.png"
  return 1
}

# The view traces a line every 60 runs of the draw section (about 6 s while nothing changes).
ardour_gui_wait_draw() {
  local i
  for i in $(seq 1 40); do
    grep -q '^@gfx ' "$ardour_gui_work/ardour.log" && return 0
    sleep 0.5
  done
  return 1
}

ardour_gui_find_view() {
  local id cls
  plugin_view=
  for id in $(xwininfo -tree -id "$plugin_window" | grep -o '0x[0-9a-f]\+' | sort -u); do
    cls=$(xprop -id "$id" WM_CLASS 2>/dev/null | sed -n 's/^WM_CLASS([^)]*) = //p' || true)
    [ "$cls" = '"TOLVANEK", "TOLVANEK"' ] && { plugin_view=$id; return 0; }
  done
  return 1
}

ardour_gui_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
                           /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}
