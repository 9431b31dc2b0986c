#!/usr/bin/env bash
# The test environment: start STATE_DIR writes STATE_DIR/env.sh for the tests; stop STATE_DIR ends it.
set -euo pipefail
cmd="$1"; state="$2"
case "$cmd" in
  start) mkdir -p "$state"; : > "$state/env.sh" ;;
  stop) ;;
  *) echo "usage: testenv.sh start|stop STATE_DIR" >&2; exit 2 ;;
esac
