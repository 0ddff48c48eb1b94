#!/usr/bin/env bash
# Runs the built bundle in a real Ardour 7 session, headless: scans it, instantiates it on a track
# fed by a 440 Hz tone, sets Pitch -3 / Low cut 80 / High cut 12000, exports, bypasses, switches to
# the Studio engine, saves, reloads (the state chunk through the host) and exports again. Checks the
# exported pitch (369.99 Hz), the bypassed pitch (440 Hz), the parameter values after the reload
# and the latency Ardour sees (1023 samples at 48 kHz, 6208 with Studio).
#
# Usage: tools/check-session-in-ardour.sh [--strict] [BUILD_DIR]   (default: build)
#   --strict  also fail when the latency of an instance the host never touched has not reached
#             Ardour (it has no run loop for the controller's timer; see the report printed).
# Needs Debian's ardour package (not part of CI). Exits 0 when every check passes.
set -uo pipefail
strict=0
if [ "${1:-}" = "--strict" ]; then strict=1; shift; fi
build=$(realpath "${1:-build}")
here=$(cd "$(dirname "$0")" && pwd)
lua=$(command -v ardour7-lua || true)
if [ -z "$lua" ]; then
  echo "no ardour7-lua: install Ardour (apt-get install ardour)" >&2
  exit 2
fi
"$here/check-bundle-in-ardour.sh" "$build/TOLVANEK.vst3" >/dev/null || { echo "FAILED: scan" >&2; exit 1; }
work=$(mktemp -d /tmp/tolvanek-ardour.XXXXXX)
echo "work folder: $work"
export VST3_PATH="$build"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok:   $*"; }

# Runs one step of the Lua script. Ardour 7.3 now and then aborts with heap corruption while it
# closes the session (after "CLOSING", when everything checked has been printed and saved): such a
# run counts, and is reported. A run that stops earlier is retried (a fresh session for create).
teardown_aborts=0
run_step() {
  local mode=$1 dir=$2 wav=$3 log=$4 try
  for try in 1 2 3; do
    [ "$mode" = create ] && rm -rf "$dir"
    timeout 300 "$lua" "$here/ardour-session-check.lua" "$mode" "$dir" "$wav" >"$log" 2>&1
    grep -q '^DONE' "$log" && return 0
    if grep -q '^CLOSING' "$log"; then
      echo "($mode: Ardour aborted while closing the session; the results before it are kept)"
      teardown_aborts=$((teardown_aborts + 1))
      return 0
    fi
    echo "($mode run $try stopped early; retrying)"
  done
  return 1
}

# value KEY LOG: the rest of the line "KEY ..." in LOG.
value() { sed -n "s/^$1 //p" "$2" | head -1; }

expect() {  # expect WHAT ACTUAL WANTED
  if [ "$2" = "$3" ]; then pass "$1 = $2"; else fail "$1 = '$2', expected '$3'"; fi
}

# analyse WAV: "FREQ RMS_DB" of the left channel between 1.0 s and 2.5 s.
analyse() {
  python3 - "$1" <<'PY'
import math, struct, sys, wave
w = wave.open(sys.argv[1])
ch, width, rate, n = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()
if width != 2:
    sys.exit("expected 16-bit PCM")
vals = struct.unpack("<%dh" % (n * ch), w.readframes(n))
seg = [v / 32768.0 for v in vals[0::ch][rate:int(2.5 * rate)]]
rms = math.sqrt(sum(x * x for x in seg) / max(len(seg), 1))
ups = [i - 1 + (-seg[i - 1]) / (seg[i] - seg[i - 1]) for i in range(1, len(seg)) if seg[i - 1] < 0 <= seg[i]]
freq = (len(ups) - 1) * rate / (ups[-1] - ups[0]) if len(ups) > 2 else 0.0
print("%.2f %.1f" % (freq, 20 * math.log10(max(rms, 1e-12))))
PY
}

expect_tone() {  # expect_tone WHAT WAV HZ
  if [ ! -f "$2" ]; then fail "$1: no $2"; return; fi
  local f r
  read -r f r < <(analyse "$2")
  if python3 -c "import sys; sys.exit(0 if abs($f - $3) < 0.5 and $r > -30 else 1)"; then
    pass "$1: $f Hz at $r dBFS"
  else
    fail "$1: $f Hz at $r dBFS, expected $3 Hz"
  fi
}

expect_plugin_and_params() {  # expect_plugin_and_params LOG WHEN
  expect "plug-in $2" "$(value PLUGIN "$1")" TOLVANEK
  expect "Pitch $2" "$(value 'PARAM Pitch' "$1")" -3.0000
  expect "Low cut $2" "$(value 'PARAM Low cut' "$1")" 80.0000
  expect "High cut $2" "$(value 'PARAM High cut' "$1")" 12000.0000
}

session="$work/session"
echo "== create"
if run_step create "$session" "$work/create.wav" "$work/create.log"; then
  cat "$work/create.log"
  expect_plugin_and_params "$work/create.log" "after create"
  expect "latency after the parameters were set" "$(value LATENCY "$work/create.log")" 1023
  expect "latency after the export" "$(value LATENCY_AFTER_EXPORT "$work/create.log")" 1023
  expect "export" "$(value EXPORT "$work/create.log")" ok
  expect_tone "export at Pitch -3" "$work/create.wav" 369.99
  expect "bypassed export" "$(value EXPORT_BYPASS "$work/create.log")" ok
  expect_tone "export bypassed" "$work/create-bypass.wav" 440.00
  expect "Studio latency after a later host call" "$(value LATENCY_STUDIO_AFTER_HOST_CALL "$work/create.log")" 6208
  untouched_create=$(value LATENCY_UNTOUCHED "$work/create.log")
  new_instance=$(value LATENCY_NEW "$work/create.log")
  studio_alone=$(value LATENCY_STUDIO "$work/create.log")
else
  cat "$work/create.log"
  fail "create step did not finish"
fi

# The reload must restore the plug-in from its state chunk: the session's own copies of the values
# are overwritten first, so only the chunk can bring back Pitch -3 and Low cut 80.
if [ -f "$session/tolvanek-check.ardour" ]; then
  sed -i 's|<Port id="1" value="-3"/>|<Port id="1" value="0"/>|; s|<Port id="7" value="80"/>|<Port id="7" value="20"/>|;
          s|\(<Controllable name="Pitch" [^>]*value="\)-3"|\10"|; s|\(<Controllable name="Low cut" [^>]*value="\)80"|\120"|' \
    "$session/tolvanek-check.ardour"
fi
echo "== reload"
if run_step reload "$session" "$work/reload.wav" "$work/reload.log"; then
  cat "$work/reload.log"
  expect_plugin_and_params "$work/reload.log" "after reload"
  expect "latency after the reloaded export" "$(value LATENCY_AFTER_EXPORT "$work/reload.log")" 1023
  expect_tone "export after reload" "$work/reload.wav" 369.99
  untouched_reload=$(value LATENCY_UNTOUCHED "$work/reload.log")
else
  cat "$work/reload.log"
  fail "reload step did not finish"
fi

# An instance the host has not called since its first audio block: Ardour lends the controller no
# run loop, so its latency changes (an engine switch) reach Ardour through the controller's own timer
# thread; a new instance reports its latency from activation on, before any block.
for pair in "new instance before any playback:${new_instance:-?}:1023" "fresh instance:${untouched_create:-?}:1023" "reloaded instance:${untouched_reload:-?}:1023" \
            "Studio switch before any further host call:${studio_alone:-?}:6208"; do
  IFS=: read -r what got want <<<"$pair"
  if [ "$got" = "$want" ]; then
    pass "latency of a $what = $got"
  elif [ $strict = 1 ]; then
    fail "latency of a $what = $got, expected $want"
  else
    echo "WARN: latency of a $what = $got, expected $want (no host run loop; --strict fails on it)"
  fi
done

[ $teardown_aborts = 0 ] || echo "NOTE: $teardown_aborts run(s) aborted inside Ardour's close_session"
if [ $failures = 0 ]; then echo "OK: TOLVANEK runs in Ardour"; else echo "FAILED: $failures checks" >&2; exit 1; fi
