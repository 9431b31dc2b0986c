#!/usr/bin/env bash
# Starts the test environment, runs every test through CTest and stops the environment again.
set -euo pipefail
build="$1"
here="$(cd "$(dirname "$0")" && pwd)"
state="$(mktemp -d /tmp/vk-testenv.XXXXXX)"

stop_env() { bash "$here/testenv.sh" stop "$state" || true; rm -rf "$state"; }
trap stop_env EXIT

bash "$here/testenv.sh" start "$state"
# shellcheck disable=SC1091
source "$state/env.sh"

# Leaks fail the test that has them; the suppressions name leaks inside third-party libraries only, by the
# libraries' own functions. Those are on a leak's stack only when it is unwound fully (Qt keeps no frame pointers),
# which costs every allocation: the tests that meet such a leak unwind fully (tests/CMakeLists.txt), the rest
# follow frame pointers.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$here/lsan-suppressions.txt:print_suppressions=0:fast_unwind_on_malloc=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# One test per core (VK_TEST_JOBS to change it); the longest start first (tests/test-costs.txt).
jobs="${VK_TEST_JOBS:-$(nproc)}"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 900
