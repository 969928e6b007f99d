#!/usr/bin/env bash
# Builds and starts Quellmar.  With --demo, also starts the unit simulator on
# loopback and a private settings profile that points Quellmar at it over TCP.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh build
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j"$(nproc)" --target quellmar fieldbeacon-sim
build=$(cd "$build" && pwd)

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: run under a desktop, or e.g. 'xvfb-run ./scripts/run.sh'." >&2
  exit 1
fi

if [ "${1:-}" != "--demo" ]; then
  # Started from the home folder: the source tree is no working folder of the program.
  cd "$HOME"
  exec "$build/bin/quellmar" "$@"
fi
exec ./scripts/demo.sh "$build"
