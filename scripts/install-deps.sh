#!/usr/bin/env bash
# Installs what building, running and testing Hedgerow needs (Debian 12).
set -euo pipefail
packages=(
  # build
  cmake g++ make pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-qpa-plugins qt6-gtk-platformtheme
  libgtest-dev libgmock-dev libbenchmark-dev
  # run: open files and links, find the tray
  xdg-utils desktop-file-utils dbus
  # tests: namespaces, a real X server, window manager and tray, accessibility, a browser
  iproute2 libcap2-bin xvfb openbox trayer xdotool imagemagick x11-utils fonts-liberation2
  python3 python3-pyatspi at-spi2-core dbus-x11 chromium
  shared-mime-info libfile-mimeinfo-perl file libglib2.0-bin
  # the Windows build and its tests under Wine
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  googletest wine64 wine
  # the fuzz targets (clang with its libFuzzer and sanitizer runtimes)
  clang libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
