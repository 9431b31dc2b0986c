#!/usr/bin/env bash
# Runs a window benchmark (bench_window, bench_idle, bench_screen, bench_program, bench_timelineview,
# bench_timelineframes) on its own X display: Xvfb with the openbox window manager, as the test environment starts
# them.
# Usage: bench/window-bench.sh build/bench/bench/bench_window [arguments]
set -euo pipefail
dir=$(mktemp -d /tmp/vk-bench-x.XXXXXX)
cleanup() {
  [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir -m 700 "$dir/runtime"
export XDG_RUNTIME_DIR="$dir/runtime"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$dir/number" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 150); do [ -s "$dir/number" ] && break; sleep 0.1; done
[ -s "$dir/number" ] || { echo "Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(tr -d '\n' <"$dir/number")"
# VK_BENCH_WM_CONFIG: another openbox configuration (e.g. one without the click-to-focus binding on windows).
openbox --sm-disable ${VK_BENCH_WM_CONFIG:+--config-file "$VK_BENCH_WM_CONFIG"} >"$dir/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 150); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
"$@"
