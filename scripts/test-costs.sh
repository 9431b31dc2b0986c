#!/usr/bin/env bash
# Writes tests/test-costs.txt, the seconds each test takes, from the record CTest keeps in a build folder after a
# full run (make test): the test build then starts the longest tests first in a fresh clone too.
# Usage: test-costs.sh [BUILD_DIR]   (default build/test)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
record="${1:-$here/build/test}/Testing/Temporary/CTestCostData.txt"
[ -s "$record" ] || { echo "test-costs: no record of a run in $record" >&2; exit 1; }
{
  echo "# Seconds each test took in a full run (scripts/test-costs.sh writes this file from a build folder's record)."
  echo "# CTest starts the longest first; a build folder's own record of earlier runs takes over from these."
  awk 'NF == 3 { printf "%s %.0f\n", $1, $3 }' "$record" | sort -k2,2nr -k1,1
} > "$here/tests/test-costs.txt"
