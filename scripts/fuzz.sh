#!/usr/bin/env bash
# Fuzzes every parser of outside input with libFuzzer (clang, AddressSanitizer
# and UndefinedBehaviorSanitizer): frame receiver, configuration file, firmware
# image, memory decoders, diagnostics replies and the version reply.
#   scripts/fuzz.sh [SECONDS]      about SECONDS in total, shared by the targets (default 60)
#   scripts/fuzz.sh --long SECONDS each target for SECONDS
# Exits non-zero on the first target that finds a crash; its input is left in
# <build>/fuzz-findings/<target>/, ready to be replayed with bin/<target> <file>.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--long" ]; then
  per_target=${2:?usage: scripts/fuzz.sh --long SECONDS}
  total=""
else
  total=${1:-60}
fi
build=${FUZZ_BUILD_DIR:-build-fuzz}
root=$(pwd)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DQUELLMAR_FUZZ=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_all
targets=(fuzz_frame fuzz_configfile fuzz_firmwareimage fuzz_memorydecoders fuzz_diagnostics
  fuzz_version fuzz_unitrecord)
[ -n "$total" ] && per_target=$(((total + ${#targets[@]} - 1) / ${#targets[@]}))

# Seeds: one well-formed input per parser, so the runs start from the real shapes.
corpus="$root/$build/fuzz-corpus"
for t in "${targets[@]}"; do mkdir -p "$corpus/$t"; done
printf '\x7e\x01\x00\xfe\x01\x00\x11\xa1\xee\x7f' >"$corpus/fuzz_frame/ack"
printf '\x7e\x7d\x5e\x00\x09\x01\x00\x00\x58\x59\x7f' >"$corpus/fuzz_frame/escaped-id"
printf '8073\r\n6185\r\n1\r\n1\r\n10.0.0.1\r\n8080\r\n\r\n\r\n15\r\ngprs.net\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n9600\r\nOdd\r\n0\r\n5\r\n0\r\n0\r\n0\r\n255\r\n\r\n\r\n\r\n\r\n' \
  >"$corpus/fuzz_configfile/plain"
printf '000800 0C 94 34 00\r\n000804 0C 94 51 00\r\n:A000808\r\n:C01F4\r\n' \
  >"$corpus/fuzz_firmwareimage/addressed"
printf '0C 94 34 00 0C 94\r\n:A000806\r\n:C0120\r\n' >"$corpus/fuzz_firmwareimage/plain"
printf '\x00\x7e\x01\x00\xfe\x0b\x00\x3f\x01\x00\x0f\x00\x04\x31\x32\x33\x34\x00\x00\x7f' \
  >"$corpus/fuzz_memorydecoders/part0"
printf '\x08\x7e\x01\x00\xfe\x07\x00\x3f\x04\x31\x32\x33\x34\x12\x00\x00\x7f' \
  >"$corpus/fuzz_memorydecoders/parameter"
printf '\x7e\x01\x00\xfe\x02\x00\x52\x01\x00\x00\x7f' >"$corpus/fuzz_diagnostics/sim"
printf '\x7e\x01\x00\xfe\x05\x00\x09\x02\x03\x01\x00\xd6\x23\x7f' >"$corpus/fuzz_version/plain"
printf '{"row":2,"id":"1","address":"127.0.0.1:4001","command":"version","exit":0}\n{"row":3,"id":"2","addr' \
  >"$corpus/fuzz_unitrecord/cut-record"
printf 'id;host;port;password\r\n"7";"relay;a";4001;"8073"\r\n' >"$corpus/fuzz_unitrecord/list"

# Reports go to a replaced sink inside the targets; settings and anything a
# parser might write stay in a scratch folder.  Qt keeps caches for the
# process's life, which the leak checker would take for leaks.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch"
export ASAN_OPTIONS=detect_leaks=0
chmod 700 "$scratch"
findings="$root/$build/fuzz-findings"
for t in "${targets[@]}"; do
  rm -rf "${findings:?}/$t" && mkdir -p "$findings/$t"
  echo "== $t: ${per_target} s"
  status=0
  (cd "$scratch" && "$root/$build/bin/$t" -max_total_time="$per_target" -max_len=512 \
    -print_final_stats=1 -artifact_prefix="$findings/$t/" "$corpus/$t" \
    >"$findings/$t.log" 2>&1) || status=$?
  grep -E 'stat::(number_of_executed_units|average_exec_per_sec)' "$findings/$t.log" || true
  if [ "$status" -ne 0 ]; then
    grep -E 'ERROR|SUMMARY|#[0-9]+ 0x' "$findings/$t.log" | head -n 20 >&2 || true
    echo "fuzzing: $t found a fault; input in $build/fuzz-findings/$t/, log $build/fuzz-findings/$t.log" >&2
    exit 1
  fi
done
echo "fuzzing: no crash in ${#targets[@]} targets, ${per_target} s each"
