#!/bin/sh
# Where no display can be opened the program says so in one line on stderr and
# exits non-zero by itself: no crash, no core dump, nothing on stdout.
# Argument 1: the hedgerow program.
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/hedgerow"

status=0
expect_one_line() {  # name, exit code, stdout file, stderr file
  if [ "$2" -eq 0 ] || [ "$2" -ge 128 ]; then
    echo "FAIL $1: exit code $2 (want 1..127: a clean failure, not a signal)"
    status=1
  fi
  if [ -s "$3" ]; then
    echo "FAIL $1: printed on stdout:"; cat "$3"; status=1
  fi
  if [ "$(wc -l <"$4")" -ne 1 ] || ! grep -q '^hedgerow: cannot open a display' "$4"; then
    echo "FAIL $1: want one line 'hedgerow: cannot open a display ...', got:"; cat "$4"; status=1
  fi
  echo "$1: exit $2: $(cat "$4")"
}

# No display named at all.
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ./hedgerow >out 2>err)
expect_one_line "no DISPLAY" $? "$work/out" "$work/err"

# A display that is named but does not exist. Inside a network namespace of
# its own, so that nothing could reach past loopback were it to start.
if unshare -n true 2>/dev/null; then
  # Pick a display number with no server socket.
  n=4711
  while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  (cd "$work" && env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$n" \
    unshare -n ./hedgerow >out 2>err)
  expect_one_line "DISPLAY=:$n without a server" $? "$work/out" "$work/err"
else
  echo "no network namespace (needs root): the unreachable display case was not run"
fi
[ -e "$work/core" ] && { echo "FAIL: core dump"; status=1; }
exit $status
