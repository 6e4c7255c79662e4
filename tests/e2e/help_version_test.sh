#!/bin/sh
# --help and --version answer on stdout and exit 0 without a display and
# without starting a guard: no block list or settings file appears.
# Argument 1: the hedgerow program.
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/hedgerow"

status=0
check() {  # name, exit code, pattern expected in stdout
  if [ "$2" -ne 0 ]; then echo "FAIL $1: exit code $2"; status=1; fi
  if ! grep -q "$3" "$work/out"; then
    echo "FAIL $1: stdout lacks '$3':"; cat "$work/out"; status=1
  fi
  if [ -s "$work/err" ]; then echo "FAIL $1: stderr:"; cat "$work/err"; status=1; fi
  for f in Guarding.P2P ZI2Config.p2p; do
    if [ -e "$work/$f" ]; then echo "FAIL $1: $f was written"; status=1; fi
  done
}

(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ./hedgerow --help >out 2>err)
check "--help" $? '^Usage: hedgerow \[qvdat:LINK\]'
grep -q "$work" "$work/out" || { echo "FAIL --help: does not name $work"; status=1; }
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ./hedgerow --version >out 2>err)
check "--version" $? '^Hedgerow [0-9]'
exit $status
