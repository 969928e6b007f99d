#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer (Debug, in build-sanitize) and runs every test
# there.  Any memory fault, undefined behaviour or leak of our own ends the
# test that met it with a failure; Qt's and the desktop libraries' own
# process-lifetime allocations are let through by scripts/sanitize.supp.
#   scripts/sanitize.sh            build and run the whole suite
#   scripts/sanitize.sh -R NAME    the same, for the tests matching NAME (ctest's -R)
# The tests' waits are stretched by QUELLMAR_TEST_TIME_SCALE (default 3 here),
# since the instrumented program runs a few times slower.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

./scripts/deps.sh build package

build=${SANITIZE_BUILD_DIR:-build-sanitize}
sanitizers=address,undefined
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQUELLMAR_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=$sanitizers -fno-omit-frame-pointer -fno-sanitize-recover=undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$sanitizers" >/dev/null
started=$SECONDS
cmake --build "$build" -j"$(nproc)"
echo "sanitize: built in $((SECONDS - started)) s"

export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/sanitize.supp:print_suppressions=0
export QUELLMAR_TEST_TIME_SCALE=${QUELLMAR_TEST_TIME_SCALE:-3}

started=$SECONDS
status=0
(cd "$build" && ctest --output-on-failure -j"$(nproc)" "$@") || status=$?
echo "sanitize: tests ran in $((SECONDS - started)) s"
exit "$status"
