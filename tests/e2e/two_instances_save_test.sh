#!/usr/bin/env bash
# Two instances in one folder, each holding three entries the other does not
# know, closed at the same moment (TERM saves like a close): the block list
# afterwards holds all six, round after round. Without a lock around the
# read, merge and rename of the list, the later rename drops the other
# instance's entries. Runs on its own X server, in a network namespace of its
# own, with a temporary home and a copy of the program; the list's ranges are
# in 127.0.0.0/8 only.
# Argument: path of the hedgerow binary. Exit 77: cannot run here.
set -u

binary=${1:-}
[ -n "$binary" ] && [ -x "$binary" ] || { echo "no hedgerow binary: $binary"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespace)"; exit 77; }
for tool in Xvfb openbox xdotool xprop unshare; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 77; }
done

. "$(dirname "$0")/../e2e_support.sh"
enter_own_network_namespace "$@"

work=$(mktemp -d)
xvfb_pid= openbox_pid= first_pid= second_pid=
cleanup() {
  stop "$first_pid" "$second_pid" "$openbox_pid" "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do echo "--- $log"; cat "$log"; done
  [ -f "$work/app/Guarding.P2P" ] && { echo "--- Guarding.P2P"; tr -d '\r' < "$work/app/Guarding.P2P" | grep -v '^$'; }
  exit 1
}
has_entry() { tr -d '\r' < "$work/app/Guarding.P2P" | grep -qxF "$1"; }
windows_at_least() {
  [ "$(xdotool search --onlyvisible --name '^Hedgerow v' 2>/dev/null | wc -l)" -ge "$1" ]
}

mkdir -p "$work/app" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cp "$binary" "$work/app/hedgerow"
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY

start_x_and_window_manager

rounds=${HEDGEROW_TWO_INSTANCE_ROUNDS:-10}
for round in $(seq 1 "$rounds"); do
  shared="Shared $round:127.0.$round.1"
  first=("First $round a:127.1.$round.1" "First $round b:127.1.$round.2" "First $round c:127.1.$round.3")
  second=("Second $round a:127.2.$round.1" "Second $round b:127.2.$round.2" "Second $round c:127.2.$round.3")

  # The first instance loads the shared entry and its own three ...
  printf '%s\r\n' "$shared" "${first[@]}" > "$work/app/Guarding.P2P"
  "$work/app/hedgerow" > "$work/first.log" 2>&1 &
  first_pid=$!
  wait_until 20 windows_at_least 1 || fail "round $round: the first window did not appear"
  # ... the second, started over a file that has the second's three instead.
  printf '%s\r\n' "$shared" "${second[@]}" > "$work/app/Guarding.P2P"
  "$work/app/hedgerow" > "$work/second.log" 2>&1 &
  second_pid=$!
  wait_until 20 windows_at_least 2 || fail "round $round: the second window did not appear"

  kill -TERM "$first_pid" "$second_pid"
  for pid in "$first_pid" "$second_pid"; do
    wait_until 15 sh -c "! kill -0 $pid" || fail "round $round: TERM did not end $pid"
    wait "$pid"
    status=$?
    [ $status -eq 0 ] || fail "round $round: an instance ended with status $status"
  done
  first_pid= second_pid=

  for entry in "$shared" "${first[@]}" "${second[@]}"; do
    has_entry "$entry" || fail "round $round: '$entry' was lost"
  done
  lines=$(tr -d '\r' < "$work/app/Guarding.P2P" | grep -vc '^$')
  [ "$lines" -eq 7 ] || fail "round $round: $lines entries instead of 7"
  [ -f "$work/app/Guarding.P2P.lock" ] || fail "round $round: no lock file beside the list"
  ls -A "$work/app" | grep -q '\.tmp-' && fail "round $round: a temporary file was left"
done
echo "$rounds rounds: two instances closed together kept all of each other's entries"
