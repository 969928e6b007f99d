#!/usr/bin/env bash
# Builds everything and runs every test (offscreen, no display needed), then
# the same tests built with AddressSanitizer and UBSan (SANITIZE=0 skips them).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh build fuzz package

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j"$(nproc)"

# Every parser of outside input is fed arbitrary bytes, about a minute in all,
# when clang is here.
if command -v clang++ >/dev/null 2>&1; then
  ./scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
else
  echo "fuzzing skipped: install clang and libclang-rt-14-dev"
fi

(cd "$build" && ctest --output-on-failure -j"$(nproc)")

if [ "${SANITIZE:-1}" != 0 ]; then
  ./scripts/sanitize.sh
fi
