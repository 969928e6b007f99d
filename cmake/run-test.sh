#!/bin/sh
# Runs one test program with an empty private configuration, state and data folder,
# so every run starts like a first start of the program, then checks that the
# program wrote nothing into the folder it was started from.
rm -rf "${XDG_CONFIG_HOME:?}"/* "${XDG_RUNTIME_DIR:?}"/* "${HOME:?}/.local/state" \
  "${XDG_DATA_HOME:-${HOME:?}/.local/share}"
find . -mindepth 1 -delete
"$@"
status=$?
strays=$(find . -mindepth 1 | head -n 5)
if [ -n "$strays" ]; then
  echo "FAIL: written into the current folder $(pwd):" "$strays"
  [ "$status" -eq 0 ] && status=1
fi
exit "$status"
