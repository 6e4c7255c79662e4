#!/usr/bin/env bash
# Installs what Hedgerow needs on Debian 12.
#   ./scripts/install-deps.sh          building and running Hedgerow
#   ./scripts/install-deps.sh --tests  that, and everything the tests need:
#                                      a real X server, window manager and tray,
#                                      accessibility, a browser, the Windows
#                                      cross-build and Wine, packaging checks
set -euo pipefail
packages=(
  # build
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # run: the windowing plugins, open files and links, the close helper's capability
  qt6-qpa-plugins qt6-gtk-platformtheme xdg-utils desktop-file-utils dbus libcap2-bin
)
test_packages=(
  clang-format libgtest-dev libgmock-dev libbenchmark-dev
  # namespaces, a real X server, window manager and tray, accessibility, a browser
  iproute2 util-linux xvfb openbox trayer xdotool imagemagick x11-utils fonts-liberation2
  python3 python3-pyatspi at-spi2-core dbus-x11 chromium
  shared-mime-info libfile-mimeinfo-perl file libglib2.0-bin
  # the installed program: AppStream metainfo, the .deb
  appstream dpkg-dev passwd
  # the Windows build and its tests under Wine
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  googletest wine64 wine
  # connection tracking for the close helper's watch tests
  nftables
  # the fuzz targets (clang with its libFuzzer and sanitizer runtimes)
  clang libclang-rt-14-dev
)
case "${1:-}" in
  --tests) packages+=("${test_packages[@]}") ;;
  "") ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac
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
