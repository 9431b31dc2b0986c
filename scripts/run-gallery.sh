#!/usr/bin/env bash
# Runs the gallery offscreen with a fixed set-up: its own home and settings, no session bus (no keyring, no
# desktop settings), Inter and Breeze, motion off, and the test environment's HTTPS git server for the pages that
# show a cloud copy. Usage: run-gallery.sh GALLERY_BINARY OUTPUT_DIR [FILTER]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
binary="$1"
out="$2"
filter="${3:-}"
home="$(mktemp -d /tmp/vk-gallery.XXXXXX)"
cleanup() { bash "$here/testenv.sh" stop "$home/testenv" || true; rm -rf "$home"; }
trap cleanup EXIT
mkdir -p "$out" "$home/config" "$home/data" "$home/cache" "$home/state" "$home/runtime" "$home/tmp"
chmod 700 "$home/runtime"
if bash "$here/testenv.sh" start "$home/testenv" git 2> "$home/testenv.log"; then
  # shellcheck disable=SC1091
  source "$home/testenv/env.sh"
  # git trusts the server's CA and finds its host names, as in the tests.
  printf '[http]\n\tsslCAInfo = %s\n\tcurloptResolve = %s:%s:127.0.0.1\n\tcurloptResolve = %s:%s:127.0.0.1\n' \
    "$VK_CA_FILE" "$VK_GITHUB_TEST_HOST" "$VK_GIT_HTTPS_PORT" "$VK_BITBUCKET_TEST_HOST" "$VK_GIT_HTTPS_PORT" \
    > "$home/.gitconfig"
else
  echo "warning: the HTTPS git server did not start; pages with a cloud copy show none" >&2
  cat "$home/testenv.log" >&2
fi
[ -n "$filter" ] || rm -f "$out"/*.png # a full run leaves no picture of a page that is gone
env -u DBUS_SESSION_BUS_ADDRESS -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION \
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
  XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp" \
  QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR="${GALLERY_SCALE:-1}" QT_FONT_DPI=96 LANG=C.UTF-8 \
  ASAN_OPTIONS="detect_leaks=0" VIMBOKELVE_REDUCE_MOTION=1 \
  "$binary" "$out" $filter
