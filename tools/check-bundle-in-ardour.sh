#!/usr/bin/env bash
# Scans the built bundle with Ardour's VST3 scanner, as the host would when it looks for plug-ins.
# Usage: tools/check-bundle-in-ardour.sh [BUNDLE]   (default: build/TOLVANEK.vst3)
# Needs Debian's ardour package (not part of CI). Exits 0 only when the scanner lists the plug-in.
set -euo pipefail
bundle=${1:-build/TOLVANEK.vst3}
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ ! -x "$scanner" ]; then
  echo "no $scanner: install Ardour (apt-get install ardour)" >&2
  exit 2
fi
if [ ! -f "$bundle/Contents/x86_64-linux/TOLVANEK.so" ]; then
  echo "no bundle at $bundle (run make build first)" >&2
  exit 2
fi
# Ardour trusts a cache entry only when it is strictly newer than the module (1 s resolution).
sleep 1
log=$(LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" -v -f "$bundle" 2>&1 || true)
printf '%s\n' "$log"
if grep -q '\[Info\]: Found Plugin: TOLVANEK' <<<"$log"; then
  echo "OK: Ardour found TOLVANEK"
else
  echo "FAILED: Ardour did not list TOLVANEK" >&2
  exit 1
fi
