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

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 900
