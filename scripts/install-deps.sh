#!/usr/bin/env bash
# Installs the Debian packages the build, the application and the test environment need.
set -euo pipefail

PACKAGES=(
  # build
  clang-14 libclang-rt-14-dev lld-14 cmake ninja-build ccache make pkg-config
  # Qt 6 and friends
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-svg-dev libgl-dev qcoro-qt6-dev qtkeychain-qt6-dev
  libfontconfig-dev
  # the window on Wayland desktops
  qt6-wayland
  # tools the application runs
  git curl expect openssh-client
  # test environment
  dbus dbus-daemon dbus-bin dbus-x11 gnome-keyring libsecret-tools libglib2.0-bin openssh-server
  lighttpd lighttpd-mod-openssl openssl ca-certificates python3 python3-dbus python3-gi gir1.2-glib-2.0
  python3-pyftpdlib python3-openssl passwd util-linux coreutils procps psmisc iproute2 xauth
  xvfb openbox xdotool wmctrl x11-utils desktop-file-utils
  # the window benchmarks: a real click through the X server, and its reports of what a program drew
  libxtst-dev libxdamage-dev
  # the start benchmark's anchors
  tig gitk xterm
  # interface: the UI font, the monospace font, the colour emoji of the texts ("✨") and the fallback icon theme
  fonts-inter fonts-dejavu-core fonts-noto-color-emoji breeze-icon-theme
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The symbol set is fetched through npm at configure time; any npm on the PATH serves.
command -v npm >/dev/null || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
