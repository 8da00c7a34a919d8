#!/usr/bin/env bash
# Sets the machine up (Debian 12, as root), builds, and runs one job:
#   bash run.sh            the host on the example dataset: the window with a display, without one
#                          the map rendered to build/map.png
#   bash run.sh test       the whole test suite through CTest
#   bash run.sh test-asan  the suite under AddressSanitizer and UndefinedBehaviorSanitizer
#   bash run.sh test-tsan  the suite under ThreadSanitizer (clang)
#   bash run.sh bench      the benchmarks
#   bash run.sh bench-peers   the raster mapping beside the peer chart library's on the same job,
#                          run in turn (ours, peer, ...) three times, medians and their ratio
#   bash run.sh format-check  fails when a tracked C++ source differs from .clang-format's layout
set -euo pipefail
cd "$(dirname "$0")"
job=${1:-run}
shift || true

packages=(cmake make g++ clang pkg-config qtbase5-dev libqt5svg5-dev qttools5-dev-tools
          fonts-font-awesome libbenchmark-dev poppler-utils clang-format xvfb xauth x11-apps)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
# A compiler cache speeds up rebuilds where one is installed; nothing needs it.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
build() { # build DIR [cmake options...]
    local dir=$1; shift
    cmake -S . -B "$dir" "${launcher[@]}" "$@" >/dev/null
    cmake --build "$dir" --parallel "$jobs"
}

case "$job" in
run)
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    ./build/examples/make-example-map build/example-map-check.csv
    cmp -s build/example-map-check.csv examples/map.csv || echo "note: examples/map.csv differs from the generator's output"
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        ./build/host/mapping-host --color intensity examples/map.csv "$@"
    else
        out=build/map.png
        written=$(./build/host/mapping-host --render "$out" --color intensity --title "examples/map.csv" \
            examples/map.csv "$@")
        echo "No display: the map of examples/map.csv is in $written"
    fi
    ;;
test)
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    ctest --test-dir build --output-on-failure -j "$jobs" "$@"
    ;;
test-asan)
    build build-asan -DCMAKE_BUILD_TYPE=Debug -DMAPPING_SANITIZE=address -DMAPPING_BUILD_BENCHMARKS=OFF
    ctest --test-dir build-asan --output-on-failure -j "$jobs" "$@"
    ;;
test-tsan)
    build build-tsan -DCMAKE_BUILD_TYPE=Debug -DMAPPING_SANITIZE=thread -DMAPPING_BUILD_BENCHMARKS=OFF \
        -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
    ctest --test-dir build-tsan --output-on-failure -j "$jobs" "$@"
    ;;
bench)
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    for b in build/bench/bench_*; do
        [ -x "$b" ] && "$b" "$@"
    done
    ;;
bench-peers)
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    # The peer benchmark lives beside the repository (PEERS overrides where).
    peers=${PEERS:-}
    for d in ../shared/peers ../../shared/peers; do
        [ -z "$peers" ] && [ -f "$d/build.sh" ] && peers=$d
    done
    [ -n "$peers" ] || { echo "bench-peers: no shared/peers/build.sh beside the repository" >&2; exit 1; }
    peerdir=$(bash "$peers/build.sh" "$PWD/build/peers" | tail -n 1)
    results=build/bench-peers.csv
    : >"$results"
    for round in 1 2 3; do
        ./build/bench/bench_MapRows --benchmark_filter='BM_MapRows/(1000000|10000000)(/|$)' \
            --benchmark_format=csv 2>/dev/null | grep '^"BM_' >>"$results"
        "$peerdir/bench_qcp_map" --benchmark_filter='BM_QcpMap/(1000000|10000000)/' \
            --benchmark_format=csv 2>/dev/null | grep '^"BM_' >>"$results"
    done
    # CSV: name, iterations, real_time, cpu_time, unit, ...; real (wall) times in ms.
    awk -F, '
        { split($1, part, "/"); key = part[1] "/" part[2]; gsub(/"/, "", key); t[key] = t[key] " " $3 }
        function median(list,   v, n, i, j, x) {
            n = split(list, v, " ")
            for (i = 2; i <= n; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] + 0 > x + 0; j--) v[j + 1] = v[j]; v[j + 1] = x }
            return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        }
        END {
            printf "%-10s %14s %14s %8s\n", "rows", "BM_MapRows ms", "BM_QcpMap ms", "ratio"
            split("1000000 10000000", sizes, " ")
            for (s = 1; s <= 2; s++) {
                ours = median(t["BM_MapRows/" sizes[s]]); peer = median(t["BM_QcpMap/" sizes[s]])
                printf "%-10s %14.1f %14.1f %8.2f\n", sizes[s], ours, peer, ours / peer
            }
        }' "$results"
    ;;
format-check)
    # Lists every file that needs formatting with the places, then fails; formats nothing.
    git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format --style=file --dry-run --Werror
    echo "format-check: $(git ls-files '*.cpp' '*.h' | wc -l) files follow .clang-format"
    ;;
*)
    echo "usage: bash run.sh [run|test|test-asan|test-tsan|bench|bench-peers|format-check]" >&2
    exit 2
    ;;
esac
