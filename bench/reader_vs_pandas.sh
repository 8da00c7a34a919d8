#!/usr/bin/env bash
# Times DatasetReader against pandas read_csv on the same generated files, runs alternating
# (ours, pandas, ours, pandas, ...), and prints medians: read time (wall, in the process), the
# process's CPU time and peak resident memory (/usr/bin/time), MB/s and the ratios.
#   bash bench/reader_vs_pandas.sh            files in a fresh temporary folder, 5 runs each
#   RUNS=3 DATA=/tmp/reader-data BUILD=build bash bench/reader_vs_pandas.sh
# Files (made on demand by bench_DatasetReader --generate, kept in DATA):
#   metadata.csv  1e6 rows of 8 metadata columns
#   spectra.csv   1e5 rows of 3 metadata and 200 spectral columns
#   texts.csv     1.1e6 rows of 20 text columns (about 220 MB)
# Needs Debian's python3-pandas (for the comparison only): apt-get install python3-pandas
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
runs=${RUNS:-5}
data=${DATA:-$(mktemp -d)}
python=/usr/bin/python3
bench=$build/bench/bench_DatasetReader

if ! "$python" -c 'import pandas' 2>/dev/null; then
    echo "pandas is missing: apt-get install python3-pandas" >&2
    exit 1
fi
cmake --build "$build" --target bench_DatasetReader >/dev/null
mkdir -p "$data"

declare -A rows=([metadata]=1000000 [spectra]=100000 [texts]=1100000)
for kind in metadata spectra texts; do
    [ -s "$data/$kind.csv" ] || "$bench" --generate "$kind" "${rows[$kind]}" "$data/$kind.csv"
done
printf 'x\n1\n' > "$data/tiny.csv"

cat > "$data/read_pandas.py" <<'EOF'
import sys, time
import pandas
start = time.perf_counter()
frame = pandas.read_csv(sys.argv[1])
print("read_seconds %.6f rows %d" % (time.perf_counter() - start, len(frame)))
EOF

results="$data/results.txt"
: > "$results"
# One run: prints "<tool> <file> <read seconds> <cpu seconds> <peak kB>" into the results.
measure() { # tool file
    local tool=$1 file=$2 out="$data/out.txt" timing="$data/time.txt" seconds
    if [ "$tool" = ours ]; then
        READER_FILE="$file" /usr/bin/time -f '%U %S %M' -o "$timing" \
            "$bench" --benchmark_filter=BM_ReadFile --benchmark_format=csv >"$out" 2>/dev/null
        # csv: name,iterations,real_time,cpu_time,time_unit,...
        seconds=$(awk -F, '/BM_ReadFile/ { print $3 / 1000 }' "$out")
    else
        /usr/bin/time -f '%U %S %M' -o "$timing" "$python" "$data/read_pandas.py" "$file" >"$out"
        seconds=$(awk '/read_seconds/ { print $2 }' "$out")
    fi
    read -r user system peak < <(tail -1 "$timing")
    echo "$tool $(basename "$file" .csv) $seconds $(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }') $peak" >>"$results"
}

for kind in tiny metadata spectra texts; do
    n=$runs
    [ "$kind" = tiny ] && n=1
    for ((i = 0; i < n; ++i)); do
        measure ours "$data/$kind.csv"
        measure pandas "$data/$kind.csv"
    done
done

"$python" - "$results" "$data" <<'EOF'
import os, statistics, sys
runs = {}
for line in open(sys.argv[1]):
    tool, kind, seconds, cpu, peak = line.split()
    runs.setdefault((tool, kind), []).append((float(seconds), float(cpu), int(peak) / 1024))
def median(tool, kind, i):
    return statistics.median(r[i] for r in runs[(tool, kind)])
print("startup peak RSS (a 2-row file): ours %.0f MB, pandas %.0f MB" % (median("ours", "tiny", 2), median("pandas", "tiny", 2)))
print("| file | MB | ours s | pandas s | speed-up | ours MB/s | pandas MB/s | ours CPU s | pandas CPU s | ours peak MB | pandas peak MB | ours peak / file |")
print("|---|---|---|---|---|---|---|---|---|---|---|---|")
for kind in ("metadata", "spectra", "texts"):
    mb = os.path.getsize(os.path.join(sys.argv[2], kind + ".csv")) / 1e6
    o, p = median("ours", kind, 0), median("pandas", kind, 0)
    print("| %s | %.0f | %.3f | %.3f | %.2fx | %.0f | %.0f | %.2f | %.2f | %.0f | %.0f | %.2f |" % (
        kind, mb, o, p, p / o, mb / o, mb / p, median("ours", kind, 1), median("pandas", kind, 1),
        median("ours", kind, 2), median("pandas", kind, 2), median("ours", kind, 2) * 1.048576 / mb))
EOF
