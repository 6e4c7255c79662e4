#!/usr/bin/env bash
# A block link opened through the desktop reaches the real program: after one
# ordinary start (which registers the program as the qvdat handler) and a
# TERM (which saves like a close), xdg-open of a qvdat link starts it with the
# link; it stores the entry, says so in "Hedgerow Update", and ends once that
# box is dismissed. Runs on its own X server, in a network namespace of its
# own, with a temporary home and a copy of the program.
# Argument: path of the hedgerow binary. Exit 77: cannot run here.
set -u

binary=${1:-}
[ -n "$binary" ] && [ -x "$binary" ] || { echo "no hedgerow binary: $binary"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespace)"; exit 77; }
for tool in Xvfb openbox xdotool xprop xdg-open xdg-mime unshare python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 77; }
done

. "$(dirname "$0")/../e2e_support.sh"
enter_own_network_namespace "$@"

work=$(mktemp -d)
xvfb_pid= openbox_pid= app_pid= opener_pid= linked_pid=
cleanup() {
  stop "$linked_pid" "$opener_pid" "$app_pid" "$openbox_pid" "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do echo "--- $log"; cat "$log"; done
  [ -f "$work/app/Guarding.P2P" ] && { echo "--- Guarding.P2P"; cat -A "$work/app/Guarding.P2P"; }
  exit 1
}
# has_entry TEXT: the block list holds TEXT as one whole line.
has_entry() { tr -d '\r' < "$work/app/Guarding.P2P" | grep -qxF "$1"; }

# The program and its files, alone in a temporary directory.
mkdir -p "$work/app" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cp "$binary" "$work/app/hedgerow"
printf 'Lab:127.0.0.5-127.0.0.9\r\n' > "$work/app/Guarding.P2P"

# A clean desktop session: no inherited bus, browser or desktop settings.
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_RUNTIME_DIR="$work/runtime" XDG_CURRENT_DESKTOP=X-Generic BROWSER=false \
  QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID \
  KDE_FULL_SESSION XDG_SESSION_DESKTOP XDG_DATA_DIRS XDG_CONFIG_DIRS

start_x_and_window_manager

# 1. An ordinary start registers the handler; TERM ends it like a close.
"$work/app/hedgerow" > "$work/first-start.log" 2>&1 &
app_pid=$!
wait_until 20 xdotool search --onlyvisible --name '^Hedgerow v' >/dev/null \
  || fail "the main window did not appear"
handler=$(xdg-mime query default x-scheme-handler/qvdat)
[ -n "$handler" ] || fail "no qvdat handler registered"
grep -q "^Exec=$work/app/hedgerow %u" "$XDG_DATA_HOME/applications/$handler" \
  || fail "handler $handler does not start this copy"
kill -TERM "$app_pid"
wait_until 10 sh -c "! kill -0 $app_pid" || fail "TERM did not end the program"
wait "$app_pid"
status=$?
app_pid=
[ $status -eq 0 ] || fail "first start ended with status $status"
has_entry 'Lab:127.0.0.5-127.0.0.9' \
  || fail "closing lost the block list"

# 2. The link, opened as a browser would hand it over.
xdg-open 'qvdat:Evil%20Corporation@1.2.3.0:1.2.3.255' > "$work/xdg-open.log" 2>&1 &
opener_pid=$!
wait_until 20 xdotool search --onlyvisible --name '^Hedgerow Update$' >/dev/null \
  || fail "no \"Hedgerow Update\" message appeared"
box=$(xdotool search --onlyvisible --name '^Hedgerow Update$' | head -n1)
linked_pid=$(xdotool getwindowpid "$box" 2>/dev/null || true)
[ -n "$linked_pid" ] && [ "$(readlink "/proc/$linked_pid/exe")" = "$work/app/hedgerow" ] \
  || fail "the message does not come from this copy of the program"
# The entry is on disk before the message is shown, and the window is gone.
has_entry 'Evil Corporation:1.2.3.0-1.2.3.255' \
  || fail "the link's entry is not in the block list while the message shows"
if xdotool search --onlyvisible --name '^Hedgerow v' >/dev/null 2>&1; then
  fail "the main window shows during a link start"
fi

xdotool windowactivate --sync "$box" >/dev/null 2>&1
xdotool key Return
if ! wait_until 5 sh -c "! kill -0 $linked_pid"; then
  # Keys can miss a window that is not yet focused: press the button instead.
  eval "$(xdotool getwindowgeometry --shell "$box")"
  xdotool mousemove --window "$box" $((WIDTH - 50)) $((HEIGHT - 20)) click 1
  wait_until 10 sh -c "! kill -0 $linked_pid" || fail "the program did not end after the message"
fi
linked_pid=
wait_until 10 sh -c "! kill -0 $opener_pid" || fail "xdg-open did not return"
wait "$opener_pid"
opener_pid=

has_entry 'Evil Corporation:1.2.3.0-1.2.3.255' \
  || fail "the link's entry was lost at the end"
has_entry 'Lab:127.0.0.5-127.0.0.9' \
  || fail "the earlier entry was lost"
echo "xdg-open started the registered copy, which stored the link's entry and ended"
