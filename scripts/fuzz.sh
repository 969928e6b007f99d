#!/usr/bin/env bash
# Fuzzes the frame receiver with libFuzzer (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) for a bounded time.  Usage: scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=${FUZZ_BUILD_DIR:-build-fuzz}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DQUELLMAR_FUZZ=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_frame

corpus="$build/fuzz-corpus"
mkdir -p "$corpus"
printf '\x7e\x01\x00\xfe\x01\x00\x11\xa1\xee\x7f' >"$corpus/ack"
printf '\x7e\x7d\x5e\x00\x09\x01\x00\x00\x58\x59\x7f' >"$corpus/escaped-id"
cd "$build"
QT_QPA_PLATFORM=offscreen ./bin/fuzz_frame -max_total_time="$seconds" -max_len=512 \
  -print_final_stats=1 fuzz-corpus 2>&1 | tail -n 12
echo "fuzzing: no crash in ${seconds} s"
