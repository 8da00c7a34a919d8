#!/usr/bin/env bash
# The raster mapping against the peer chart library on the same job, side by side: for 1e6 and
# 1e7 rows, BM_MapRows and BM_RawFloor (ours) and BM_QcpMap (the peer, built from
# ../shared/peers) run alternately, ROUNDS times each (default 3); prints the medians of the
# wall times and the ratio ours / peer.
#   BUILD=build PEERS=../shared/peers ROUNDS=3 bash bench/map_vs_peer.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
peers=${PEERS:-../shared/peers}
rounds=${ROUNDS:-3}
if [ ! -f "$peers/build.sh" ]; then
    echo "no peer benchmarks in $peers (set PEERS)" >&2
    exit 1
fi
peer_dir=$(bash "$peers/build.sh" "$PWD/$build/peers" | tail -n 1)
cmake --build "$build" --target bench_MapRows >/dev/null
ours=$build/bench/bench_MapRows
peer=$peer_dir/bench_qcp_map

# Wall time in milliseconds of each benchmark that `filter` selects, as "name time" lines.
times() { # binary filter
    QT_QPA_PLATFORM=offscreen "$1" --benchmark_filter="$2" --benchmark_format=json 2>/dev/null |
        python3 -c '
import json, sys
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
for b in json.load(sys.stdin)["benchmarks"]:
    print(b["name"], "%.3f" % (b["real_time"] * scale[b["time_unit"]]))'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for n in 1000000 10000000; do
    for ((r = 1; r <= rounds; ++r)); do
        times "$ours" "^BM_(MapRows|RawFloor)/$n(/|$)" >> "$results"
        times "$peer" "^BM_QcpMap/$n(/|$)" >> "$results"
    done
done

printf '%-10s %14s %14s %14s %8s\n' rows BM_RawFloor BM_MapRows BM_QcpMap ratio
for n in 1000000 10000000; do
    pick() { awk -v n="$1/$n" '{ split($1, p, "/"); if (p[1] "/" p[2] == n) print $2 }' "$results" | median; }
    raw=$(pick BM_RawFloor); map=$(pick BM_MapRows); qcp=$(pick BM_QcpMap)
    printf '%-10s %11.1f ms %11.1f ms %11.1f ms %7.2fx\n' "$n" "$raw" "$map" "$qcp" \
        "$(awk -v a="$map" -v b="$qcp" 'BEGIN { print a / b }')"
done
echo "(medians of $rounds alternating runs; ratio = BM_MapRows / BM_QcpMap, below 1 is faster than the peer)"
