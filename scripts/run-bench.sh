#!/usr/bin/env bash
# Runs every benchmark program of a build folder.
set -euo pipefail
build="$1"
for b in "$build"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue # not the build's own folders
  echo "== $(basename "$b")"
  "$b"
done
