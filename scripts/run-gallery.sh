#!/usr/bin/env bash
# Runs the gallery offscreen with a fixed set-up: its own home and settings, a private session bus with a keyring
# and nothing else (no desktop settings), Inter and Breeze, motion off, and the test environment's HTTPS git server
# and FTP server for the pages that show a cloud copy or a publishing server.
# Usage: run-gallery.sh GALLERY_BINARY OUTPUT_DIR [FILTER]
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
if bash "$here/testenv.sh" start "$home/testenv" keyring git ftp 2> "$home/testenv.log"; then
  # shellcheck disable=SC1091
  source "$home/testenv/env.sh"
  # git trusts the server's CA and finds its host names, as in the tests.
  printf '[http]\n\tsslCAInfo = %s\n\tcurloptResolve = %s:%s:127.0.0.1\n\tcurloptResolve = %s:%s:127.0.0.1\n' \
    "$VK_CA_FILE" "$VK_GITHUB_TEST_HOST" "$VK_GIT_HTTPS_PORT" "$VK_BITBUCKET_TEST_HOST" "$VK_GIT_HTTPS_PORT" \
    > "$home/.gitconfig"
else
  echo "warning: the test servers did not start; pages with a cloud copy or a server show none" >&2
  cat "$home/testenv.log" >&2
fi
[ -n "$filter" ] || rm -f "$out"/*.png # a full run leaves no picture of a page that is gone
# Runs the gallery on the pages named by $2; with a bus ($1), its keyring keeps what the pages store.
gallery() {
  env -u DBUS_SESSION_BUS_ADDRESS -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION ${1:+"DBUS_SESSION_BUS_ADDRESS=$1"} \
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp" \
    QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR="${GALLERY_SCALE:-1}" QT_FONT_DPI=96 LANG=C.UTF-8 \
    ASAN_OPTIONS="detect_leaks=0" VIMBOKELVE_REDUCE_MOTION=1 \
    "$binary" "$out" $2
}
gallery "${VK_DBUS_ADDRESS:-}" "$filter"
# The page of a keyring that refuses the key is drawn again without a keyring.
refused=settings-ai-key-not-stored
if [ -n "${VK_DBUS_ADDRESS:-}" ] && { [ -z "$filter" ] || [[ "$refused" == *"$filter"* ]]; }; then
  gallery "" "$refused"
fi
