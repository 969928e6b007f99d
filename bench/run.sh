#!/bin/sh
# Builds the benchmarks in Release and runs every one, printing its figures.
# Usage: bench/run.sh [name...] [-- option...]
#   default: every bench_*.cpp; options after "--" go to each one named, e.g.
#   bench/run.sh bench_firmware -- --no-ticks
# Each program makes its own private settings folder and says what it ran.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
names=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    names="$names $1"
    shift
done
[ $# -gt 0 ] && shift # the "--"
if [ -z "$names" ]; then
    names=$(cd "$root/bench" && ls bench_*.cpp | sed 's/\.cpp$//')
fi
launcher=""
command -v ccache >/dev/null && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release $launcher >/dev/null
# shellcheck disable=SC2086 # one target per name
cmake --build "$build" -j2 --target $names >/dev/null
# Settings, logs and resume records go to the build's disk, not to a /tmp
# that may live in memory.
TMPDIR="$build/tmp"
export TMPDIR
mkdir -p "$TMPDIR"
for bench in $names; do
    echo "== $bench"
    QT_QPA_PLATFORM=offscreen "$build/bin/$bench" "$@"
done
