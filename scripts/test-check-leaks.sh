#!/usr/bin/env bash
# Runs a small program that calls the session bus's notification server, once as it is and once losing an
# allocation in the code that handles the answer, with the project's leak suppressions and the leak options the
# environment gives (scripts/run-tests.sh): what Qt itself keeps must pass, the lost allocation must be reported.
# Usage: test-check-leaks.sh PROBE SOURCE_ROOT (inside the test environment: it needs the session bus)
set -euo pipefail
probe="$1"
root="$2"
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "test-check-leaks: no session bus (run inside the test environment)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$root/scripts/lsan-suppressions.txt"

failures=0
if ! "$probe" >"$work/clean.log" 2>&1; then
  echo "the run without a planted leak failed (a leak of Qt's own with a cut stack needs fast_unwind_on_malloc=0" \
    "in LSAN_OPTIONS, as tests/CMakeLists.txt gives this test):" >&2
  cat "$work/clean.log" >&2
  failures=$((failures + 1))
fi

status=0
"$probe" leak >"$work/leak.log" 2>&1 || status=$?
if [[ $status == 0 ]] || ! grep -q 'loseAllocationOnReply' "$work/leak.log"; then
  echo "the leak planted under the D-Bus reply was not reported (exit $status):" >&2
  cat "$work/leak.log" >&2
  failures=$((failures + 1))
fi
exit $((failures > 0))
