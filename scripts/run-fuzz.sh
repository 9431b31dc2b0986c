#!/usr/bin/env bash
# Runs every fuzz target of a build folder for a bounded time, starting from the seeds in fuzz/corpus/<target>.
# Inputs found along the way stay in <build>/corpus/<target>; a crash, leak, hang or broken property leaves
# its input in <build>/findings/<target>/ and makes the run fail.
set -euo pipefail
build="$1"
seconds="${2:-25}"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
status=0
summary=()
for target in "$build"/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name="$(basename "$target")"
  seeds="$source_dir/fuzz/corpus/$name"
  work="$build/corpus/$name"
  findings="$build/findings/$name"
  mkdir -p "$work" "$findings"
  log="$build/findings/$name.log"
  echo "== $name (${seconds} s)"
  start=$(date +%s)
  set +e
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    QT_QPA_PLATFORM=offscreen "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$seeds" >"$log" 2>&1
  code=$?
  set -e
  elapsed=$(( $(date +%s) - start ))
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo "?")
  if [ "$code" -eq 0 ]; then
    result="clean"
  else
    result="FOUND (exit $code), see $log and $findings/"
    status=1
    tail -40 "$log"
  fi
  summary+=("$(printf '%-26s %4ss %10s runs  coverage %6s  %s' "$name" "$elapsed" "$runs" "$coverage" "$result")")
done
echo
printf '%s\n' "${summary[@]}"
exit $status
