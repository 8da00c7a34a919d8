#!/usr/bin/env bash
# Draws the README's pictures (docs/*.png) with the built host, headless, from examples/map.csv.
#   bash examples/pictures.sh [BUILD_DIR]      (default: build; build it first, e.g. bash run.sh test)
# Each command is printed as the README quotes it.
set -euo pipefail
cd "$(dirname "$0")/.."
host=${1:-build}/host/mapping-host
if [ ! -x "$host" ]; then
    echo "pictures.sh: no host at $host: build first (bash run.sh test)" >&2
    exit 1
fi

draw() {
    local shown=mapping-host a
    for a in "$@"; do
        [[ $a == *[[:space:]]* ]] && a="\"$a\""
        shown+=" $a"
    done
    echo "$shown"
    # The plug-in names the node type it registers on stderr; anything else there is news.
    "$host" "$@" >/dev/null 2> >(grep -v "^Registering type" >&2)
}

# The render command needs no display.
export QT_QPA_PLATFORM=offscreen
draw --render docs/map.png --title examples/map.csv examples/map.csv
draw --render docs/map-viridis.png --color intensity --colormap viridis --range p1,p99 --equal-scale \
    --scale-bar --scale-bar-unit µm --title "examples/map.csv, viridis, 1-99 %" examples/map.csv
