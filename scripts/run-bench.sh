#!/usr/bin/env bash
# Runs every benchmark program of a build folder; those of the real window on their own X display.
set -euo pipefail
build="$1"
here=$(cd "$(dirname "$0")/.." && pwd)
for b in "$build"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue # not the build's own folders
  echo "== $(basename "$b")"
  case "$(basename "$b")" in
    bench_window | bench_idle | bench_screen | bench_program | bench_timelineview) bash "$here/bench/window-bench.sh" "$b" ;;
    # The program it starts gets the session bus this runs on.
    bench_timelineframes) dbus-run-session -- bash "$here/bench/window-bench.sh" "$b" ;;
    *) "$b" ;;
  esac
done
