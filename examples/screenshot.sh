#!/usr/bin/env bash
# The README's picture of the window: the host on examples/map.csv under a virtual X server
# (xvfb-run), two spectra pinned with Ctrl + click and a third cell clicked; the host saves the
# window (--screenshot) once the panel shows that cell's spectrum.
#   bash examples/screenshot.sh [OUT.png]     (default docs/window-profiles.png; needs build/)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/window-profiles.png}
host=${HOST:-build/host/mapping-host}
for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (Debian packages xvfb, xauth, xdotool)" >&2; exit 1; }
done
[ -x "$host" ] || { echo "$host is missing: build first (bash run.sh test)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -f "$out"

# Points of the map in the window's 1200 x 800 pixels at the screen's top left corner: the
# pointer's read-out in the log names the cell under each.
xvfb-run -a -s "-screen 0 1280x1024x24" env HOST="$host" OUT="$out" WORK="$work" sh -c '
    export XDG_CONFIG_HOME="$WORK/config"
    "$HOST" --verbose --screenshot "$OUT" examples/map.csv >"$WORK/log" 2>&1 &
    pid=$!
    i=0
    until grep -q "map ready" "$WORK/log"; do
        kill -0 $pid 2>/dev/null || exit 4
        i=$((i + 1)); if [ $i -gt 600 ]; then kill $pid; exit 3; fi
        sleep 0.1
    done
    sleep 0.5
    xdotool mousemove 300 360 keydown ctrl click 1 keyup ctrl
    sleep 0.3
    xdotool mousemove 440 275 keydown ctrl click 1 keyup ctrl
    sleep 0.3
    xdotool mousemove 250 420 click 1
    i=0
    until grep -q "^spectrum " "$WORK/log"; do
        i=$((i + 1)); if [ $i -gt 100 ]; then kill $pid; exit 5; fi
        sleep 0.1
    done
    kill $pid
    wait $pid || true
' || { echo "the window did not show a spectrum:" >&2; cat "$work/log" >&2; exit 1; }
grep -E "^(pointer|spectrum) " "$work/log" | tail -3
[ -s "$out" ] || { echo "no picture was written" >&2; exit 1; }
echo "$out"
