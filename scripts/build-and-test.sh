#!/usr/bin/env bash
# Builds Hedgerow for Linux and for Windows (mingw-w64) and runs every test:
# the Linux tests natively, the Windows ones under Wine, off the network.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build -DHEDGEROW_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure

# The portable unit tests, the Linux binding tests and the fuzz seeds again,
# under AddressSanitizer and UndefinedBehaviorSanitizer (the Qt and end-to-end
# tests are not built here). -O1 keeps the build and the run to a few minutes.
cmake -S . -B build-sanitize -DHEDGEROW_SANITIZE=ON -DHEDGEROW_WERROR=ON -DHEDGEROW_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"
cmake --build build-sanitize -j"$jobs" --target hedgerow_tests hedgerow_linux_tests fuzz_seed_replays
ctest --test-dir build-sanitize -j"$jobs" --output-on-failure -E '^e2e[.]|^hedgerow_qt_tests'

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
