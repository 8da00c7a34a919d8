#!/usr/bin/env bash
# The user's whole job, CSV file to PNG, as whole commands run in turn: `mapping-host --render`
# against the same job done with pandas + matplotlib (../shared/peers/map_csv_matplotlib.py).
# For 1e6 and 1e7 rows (files made by make-large-map when missing), PAIRS alternating pairs each
# (default 3); prints the medians of wall time, the ratio ours / theirs and the medians of peak
# resident memory from /usr/bin/time -v.
#   BUILD=build DATA=/tmp/e2e-data PEERS=../shared/peers PAIRS=3 bash bench/e2e_vs_matplotlib.sh [ROWS...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
# The peers sit beside the repository (also when this is a worktree of it).
peers=${PEERS:-$(git rev-parse --path-format=absolute --git-common-dir)/../../shared/peers}
pairs=${PAIRS:-3}
data=${DATA:-$build/e2e-data}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000000 10000000)
script=$peers/map_csv_matplotlib.py
if [ ! -f "$script" ]; then
    echo "no peer job at $script (set PEERS)" >&2
    exit 1
fi
if ! /usr/bin/python3 -c 'import pandas, matplotlib' 2>/dev/null; then
    echo "pandas or matplotlib is missing: apt-get install python3-pandas python3-matplotlib" >&2
    exit 1
fi
cmake --build "$build" --target mapping-host make-large-map >/dev/null
host=$build/host/mapping-host
mkdir -p "$data"

results=$data/results.txt
: >"$results"
# One run: appends "<tool> <rows> <wall seconds> <peak kB>" to the results.
measure() { # tool rows file
    local tool=$1 rows=$2 file=$3 timing=$data/time.txt
    if [ "$tool" = ours ]; then
        QT_QPA_PLATFORM=offscreen /usr/bin/time -v -o "$timing" \
            "$host" --render "$data/ours.png" --x x --y y --color intensity "$file" >/dev/null 2>&1
    else
        /usr/bin/time -v -o "$timing" /usr/bin/python3 "$script" "$file" "$data/theirs.png" \
            --x x --y y --color intensity >/dev/null
    fi
    awk -v tool="$tool" -v rows="$rows" '
        /Elapsed \(wall clock\)/ { n = split($NF, t, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + t[i] }
        /Maximum resident set size/ { peak = $NF }
        END { print tool, rows, s, peak }' "$timing" >>"$results"
}

for rows in "${sizes[@]}"; do
    file=$data/map-$rows.csv
    [ -s "$file" ] || "$build/examples/make-large-map" "$rows" "$file"
    # One unmeasured run each, so both start from a warm page cache.
    measure ours "$rows" "$file"
    measure theirs "$rows" "$file"
    sed -i '$d' "$results"
    sed -i '$d' "$results"
    for ((i = 0; i < pairs; ++i)); do
        measure ours "$rows" "$file"
        measure theirs "$rows" "$file"
    done
done

/usr/bin/python3 - "$results" "$data" <<'EOF'
import os, statistics, sys
runs = {}
for line in open(sys.argv[1]):
    tool, rows, seconds, peak = line.split()
    runs.setdefault((tool, int(rows)), []).append((float(seconds), int(peak) / 1024))
print("| rows | file MB | ours s | pandas + matplotlib s | ratio | peak MiB ours / theirs | ours peak / file |")
print("|---|---|---|---|---|---|---|")
for rows in sorted({r for _, r in runs}):
    mb = os.path.getsize(os.path.join(sys.argv[2], "map-%d.csv" % rows)) / 1048576
    med = lambda tool, i: statistics.median(r[i] for r in runs[(tool, rows)])
    o, t = med("ours", 0), med("theirs", 0)
    print("| %d | %.0f | %.2f | %.2f | %.2f | %.0f / %.0f | %.2f |" % (
        rows, mb, o, t, o / t, med("ours", 1), med("theirs", 1), med("ours", 1) / mb))
print("(medians of %d alternating pairs; ratio = ours / theirs, below 1 is faster)" % len(runs[next(iter(runs))]))
EOF
