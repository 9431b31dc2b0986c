#!/usr/bin/env bash
# Starts the application; without a display it runs on Qt's offscreen platform.
set -euo pipefail
app="$1"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting on the offscreen platform."
  export QT_QPA_PLATFORM=offscreen
fi
exec "$app"
