#!/usr/bin/env bash
# Runs the gallery offscreen with a fixed set-up: its own home and settings, no session bus (no keyring, no
# desktop settings), Inter and Breeze, motion off. Usage: run-gallery.sh GALLERY_BINARY OUTPUT_DIR [FILTER]
set -euo pipefail
binary="$1"
out="$2"
filter="${3:-}"
home="$(mktemp -d /tmp/vk-gallery.XXXXXX)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$out" "$home/config" "$home/data" "$home/cache" "$home/state" "$home/runtime" "$home/tmp"
chmod 700 "$home/runtime"
[ -n "$filter" ] || rm -f "$out"/*.png # a full run leaves no picture of a page that is gone
env -u DBUS_SESSION_BUS_ADDRESS -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION \
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
  XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp" \
  QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR="${GALLERY_SCALE:-1}" QT_FONT_DPI=96 LANG=C.UTF-8 \
  ASAN_OPTIONS="detect_leaks=0" VIMBOKELVE_REDUCE_MOTION=1 \
  "$binary" "$out" $filter
