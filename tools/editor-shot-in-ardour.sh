#!/usr/bin/env bash
# Opens TOLVANEK's own editor embedded in the Ardour 7 GUI under Xvfb, with no clicks, and saves a
# screenshot of Ardour's plug-in window: a session with one TOLVANEK track is built headless, its
# plug-in window is marked open in the session file, and a seeded configuration starts Ardour's
# "None (Dummy)" engine without the first-run dialogs.
#
# Usage: tools/editor-shot-in-ardour.sh [BUILD_DIR [OUT.png]]   (default: build, out/editor-in-ardour.png)
# Prints "PLUGIN VIEW EMBEDDED: yes" when a window of the plug-in (WM_CLASS TOLVANEK) sits inside
# Ardour's plug-in window, and "DRAW SECTION RAN: yes" when the editor's frame tick ran there.
# Needs Debian's ardour, xvfb, xdotool, x11-utils and imagemagick packages (not part of CI).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-build}")
out=$(realpath -m "${2:-out/editor-in-ardour.png}")
for tool in ardour ardour7-lua Xvfb xdotool xwininfo xprop import; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install ardour xvfb xdotool x11-utils imagemagick)" >&2; exit 2; }
done
"$here/check-bundle-in-ardour.sh" "$build/TOLVANEK.vst3" >/dev/null || { echo "FAILED: scan" >&2; exit 1; }
work=$(mktemp -d /tmp/tolvanek-editor-shot.XXXXXX)
echo "work folder: $work"
# Ardour keeps its configuration, its scan cache and the plug-in's zoom file under HOME.
mkdir -p "$work/home/.config/ardour7" "$(dirname "$out")"
cp -R "$HOME/.cache/ardour7" "$work/home/.cache-ardour7" 2>/dev/null || true
export VST3_PATH="$build"

# 1. The session, headless; then the plug-in window marked open (Ardour's <Extra><UI><Window>).
session="$work/shot"
ok=0
for try in 1 2 3; do
  rm -rf "$session"
  timeout 120 ardour7-lua "$here/ardour-editor-session.lua" "$session" shot >"$work/session.log" 2>&1
  grep -q '^SAVED' "$work/session.log" && { ok=1; break; }
done
[ $ok = 1 ] || { echo "FAILED: no session"; cat "$work/session.log"; exit 1; }
python3 - "$session/shot.ardour" <<'PY' || { echo "FAILED: no TOLVANEK processor in the session"; exit 1; }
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

# 2. Ardour's first-run marker and an engine that starts by itself.
export HOME="$work/home"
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
mkdir -p "$HOME/.cache"
[ -d "$work/home/.cache-ardour7" ] && mv "$work/home/.cache-ardour7" "$HOME/.cache/ardour7"

# 3. Xvfb on a free display, then the Ardour GUI on the session; wait for the "[VST3]" window.
exec 3< <(exec Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp 2>"$work/xvfb.log")
xvfb_pid=$!
read -r -t 20 display <&3 || { echo "FAILED: Xvfb did not start"; exit 1; }
export DISPLAY=":$display"
export JSFX_VIEW_TRACE=1
ardour -n -a "$session/shot.ardour" >"$work/ardour.log" 2>&1 &
ardour_pid=$!
cleanup() {
  kill "$ardour_pid" 2>/dev/null
  sleep 1
  kill -9 "$ardour_pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
  exec 3<&-
  wait 2>/dev/null
}
trap cleanup EXIT
win=
for i in $(seq 1 120); do
  win=$(xdotool search --name '\[VST3\]$' 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  kill -0 "$ardour_pid" 2>/dev/null || { echo "FAILED: ardour exited"; tail -20 "$work/ardour.log"; exit 1; }
  sleep 0.5
done
[ -n "$win" ] || { echo "FAILED: no plug-in window"; import -window root "$work/root.png"; exit 1; }
# The view traces a line every 60 runs of the draw section (about 6 s while nothing changes).
for i in $(seq 1 40); do
  grep -q '^@gfx ' "$work/ardour.log" && break
  sleep 0.5
done
echo "window: $(xdotool getwindowname "$win") $(xwininfo -id "$win" | awk '/Width|Height/{printf "%s%s ", $1, $2}')"
embedded=no
for id in $(xwininfo -tree -id "$win" | grep -o '0x[0-9a-f]\+' | sort -u); do
  cls=$(xprop -id "$id" WM_CLASS 2>/dev/null | sed -n 's/^WM_CLASS([^)]*) = //p' || true)
  if [ "$cls" = '"TOLVANEK", "TOLVANEK"' ]; then
    embedded=yes
    echo "  plug-in view $id $(xwininfo -id "$id" | awk '/Width|Height/{printf "%s%s ", $1, $2}')"
  fi
done
echo "PLUGIN VIEW EMBEDDED: $embedded"
ran=no
grep -q '^@gfx ' "$work/ardour.log" && ran=yes
echo "DRAW SECTION RAN: $ran"
import -window "$win" "$out"
echo "saved $out"
[ "$embedded" = yes ] && [ "$ran" = yes ]
