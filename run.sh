#!/usr/bin/env bash
# Sets the machine up (Debian 12, as root), builds, and runs one job:
#   bash run.sh            the host on the example dataset: the window with a display, without one
#                          the map rendered to build/map.png
#   bash run.sh test       the whole test suite through CTest
#   bash run.sh test-asan  the suite under AddressSanitizer and UndefinedBehaviorSanitizer
#   bash run.sh test-tsan  the suite under ThreadSanitizer (clang)
#   bash run.sh bench      the benchmarks
#   bash run.sh bench-peers   the raster mapping against the peer chart library, side by side
#   bash run.sh bench-e2e     CSV to PNG, whole commands in turn: ours against pandas + matplotlib
#   bash run.sh format-check  fails when a tracked C++ source differs from .clang-format's layout
#   bash run.sh fuzz [SECONDS]  each libFuzzer target for SECONDS (default 60) from its seed corpus;
#                          crashes land in build-fuzz/artifacts/, new inputs in build-fuzz/corpus/
set -euo pipefail
cd "$(dirname "$0")"
job=${1:-run}
shift || true

packages=(cmake make g++ clang pkg-config qtbase5-dev libqt5svg5-dev qttools5-dev-tools
          fonts-font-awesome libbenchmark-dev poppler-utils clang-format xvfb xauth x11-apps xdotool
          libclang-rt-14-dev) # libFuzzer and the sanitizer runtimes of clang 14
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
        ./build/host/mapping-host examples/map.csv "$@"
    else
        out=build/map.png
        written=$(./build/host/mapping-host --render "$out" --title "examples/map.csv" examples/map.csv "$@")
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
    BUILD=build bash bench/map_vs_peer.sh "$@"
    ;;
bench-e2e)
    peer_packages=()
    for p in python3-pandas python3-matplotlib; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || peer_packages+=("$p")
    done
    if [ ${#peer_packages[@]} -gt 0 ]; then
        echo "Installing: ${peer_packages[*]}"
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${peer_packages[@]}"
    fi
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    BUILD=build bash bench/e2e_vs_matplotlib.sh "$@"
    ;;
fuzz)
    seconds=${1:-60}
    build build-fuzz -DCMAKE_BUILD_TYPE=Debug -DMAPPING_FUZZ=ON -DMAPPING_BUILD_BENCHMARKS=OFF \
        -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
    for source in tests/fuzz/fuzz_*.cpp; do
        target=$(basename "$source" .cpp)
        name=${target#fuzz_}
        # New inputs go to the build's own corpus; the seeds in the repository stay as they are.
        mkdir -p "build-fuzz/corpus/$name" build-fuzz/artifacts
        # Leaks are checked input by input, except where a painted chart fills Qt's caches: there
        # the check would take most of the time and find only the caches.
        leaks=1
        [ "$name" = MapPipeline ] && leaks=0
        echo "fuzz: $name for $seconds s"
        QT_QPA_PLATFORM=offscreen UBSAN_OPTIONS=print_stacktrace=1 \
            LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan.supp" \
            "build-fuzz/tests/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -timeout=20 \
            -rss_limit_mb=4096 -detect_leaks=$leaks -print_final_stats=1 \
            -artifact_prefix="build-fuzz/artifacts/$name-" "build-fuzz/corpus/$name" "tests/fuzz/corpus/$name"
    done
    ;;
format-check)
    # Lists every file that needs formatting with the places, then fails; formats nothing.
    git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format --style=file --dry-run --Werror
    echo "format-check: $(git ls-files '*.cpp' '*.h' | wc -l) files follow .clang-format"
    ;;
*)
    echo "usage: bash run.sh [run|test|test-asan|test-tsan|bench|bench-peers|bench-e2e|format-check|fuzz]" >&2
    exit 2
    ;;
esac
