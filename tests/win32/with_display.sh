#!/usr/bin/env bash
# Runs a command on an X display of its own: Wine makes no windows without one.
# Starts Xvfb, runs the command with DISPLAY set, then ends the Wine session
# of the test prefix (its desktop process holds the display) and the server.
# Exits 77 (skipped) when Xvfb is missing.
set -euo pipefail
if ! command -v Xvfb >/dev/null; then
  echo "skipped: Xvfb is missing"
  exit 77
fi
: "${HEDGEROW_WINE_HOME:=${TMPDIR:-/tmp}/hedgerow-wine-$(id -u)}"
export HEDGEROW_WINE_HOME
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
server=$!
cleanup() {
  WINEPREFIX="$HEDGEROW_WINE_HOME/prefix" wineserver -k 2>/dev/null || true
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start"
  exit 1
fi
export DISPLAY=":$(tr -d '\n' <"$work/display")"
status=0
"$@" || status=$?
exit "$status"
