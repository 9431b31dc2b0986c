#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a desktop needs: the program, the desktop file that
# registers the link scheme, and the icons in the hicolor theme.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > "$prefix.log" 2>&1 || { cat "$prefix.log" >&2; rm -f "$prefix.log"; exit 1; }
rm -f "$prefix.log"

fail() { echo "install check: $*" >&2; exit 1; }
[ -x "$prefix/bin/vimbokelve" ] || fail "bin/vimbokelve missing or not executable"
desktop="$prefix/share/applications/org.vimbokelve.VimboKelve.desktop"
[ -f "$desktop" ] || fail "desktop file missing"
desktop-file-validate "$desktop" || fail "desktop file does not validate"
grep -qx 'Exec=vimbokelve %u' "$desktop" || fail "desktop file: Exec must pass the link"
grep -qx 'MimeType=x-scheme-handler/vimbokelve;' "$desktop" || fail "desktop file: link scheme not registered"
grep -qx 'Icon=org.vimbokelve.VimboKelve' "$desktop" || fail "desktop file: icon name"
for icon in scalable/apps/org.vimbokelve.VimboKelve.svg symbolic/apps/vimbokelve-symbolic.svg \
  symbolic/apps/vimbokelve-changes-symbolic.svg; do
  [ -s "$prefix/share/icons/hicolor/$icon" ] || fail "icon $icon missing"
done
echo "install check passed"
