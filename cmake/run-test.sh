#!/bin/sh
# Runs one test program with an empty private configuration folder, so every
# run starts like a first start of the program.
rm -rf "${XDG_CONFIG_HOME:?}"/* "${XDG_RUNTIME_DIR:?}"/*
exec "$@"
