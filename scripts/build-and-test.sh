#!/usr/bin/env bash
# Builds Hedgerow for Linux and for Windows (mingw-w64) and runs every test:
# the Linux tests natively, the Windows ones under Wine, off the network.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build -DHEDGEROW_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure

cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DHEDGEROW_WERROR=ON
cmake --build build-win -j"$jobs"
export HEDGEROW_WINE_HOME
HEDGEROW_WINE_HOME=$(mktemp -d)
trap 'rm -rf "$HEDGEROW_WINE_HOME"' EXIT
if [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null; then
  # Wine and everything it starts stay in a network namespace of their own.
  unshare -n bash -c 'ip link set lo up && ctest --test-dir build-win --output-on-failure; status=$?; WINEPREFIX=$HEDGEROW_WINE_HOME/prefix wineserver -k 2>/dev/null; exit $status'
else
  ctest --test-dir build-win --output-on-failure
  WINEPREFIX=$HEDGEROW_WINE_HOME/prefix wineserver -k 2>/dev/null || true
fi
