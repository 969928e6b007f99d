#!/bin/sh
# Builds the benchmarks in Release and runs every one, printing its figures.
# Usage: bench/run.sh [name...]   (default: every bench_*.cpp)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
launcher=""
command -v ccache >/dev/null && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release $launcher >/dev/null
if [ $# -eq 0 ]; then
    set -- $(cd "$root/bench" && ls bench_*.cpp | sed 's/\.cpp$//')
fi
cmake --build "$build" -j2 --target "$@" >/dev/null
for bench in "$@"; do
    echo "== $bench"
    QT_QPA_PLATFORM=offscreen "$build/bin/$bench"
done
