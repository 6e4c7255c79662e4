#!/usr/bin/env bash
# The real program with "launch minimised" in its settings on an X server with
# a window manager but no notification area: with nothing to bring a hidden
# window back, the window starts iconified, on the taskbar, never withdrawn.
# Runs in a network namespace of its own, with a temporary home and a copy of
# the program.
# Argument: path of the hedgerow binary. Exit 77: cannot run here.
set -u

binary=${1:-}
[ -n "$binary" ] && [ -x "$binary" ] || { echo "no hedgerow binary: $binary"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespace)"; exit 77; }
for tool in Xvfb openbox xdotool xprop xwininfo unshare; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 77; }
done

. "$(dirname "$0")/../e2e_support.sh"
enter_own_network_namespace "$@"

work=$(mktemp -d)
xvfb_pid= openbox_pid= app_pid=
cleanup() {
  stop "$app_pid" "$openbox_pid" "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do echo "--- $log"; cat "$log"; done
  [ -n "${DISPLAY:-}" ] && { echo "--- window tree"; xwininfo -root -tree | grep -v '(has no name)'; }
  exit 1
}

mkdir -p "$work/app" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cp "$binary" "$work/app/hedgerow"
printf 'Lab:127.0.0.5-127.0.0.9\r\n' > "$work/app/Guarding.P2P"
# Launch minimised, aggression 90 %.
printf ' 1 \r\n90%%\r\n' > "$work/app/ZI2Config.p2p"

# No session bus and no XEmbed tray: Qt finds no notification area at all.
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_RUNTIME_DIR="$work/runtime" XDG_CURRENT_DESKTOP=X-Generic BROWSER=false \
  QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
unset WAYLAND_DISPLAY DESKTOP_SESSION KDE_FULL_SESSION XDG_SESSION_DESKTOP QT_QPA_PLATFORMTHEME

start_x_and_window_manager

hex() { printf '0x%x' "$1"; }
# The main window as the window manager manages it (mapped or iconic).
main_window() {
  local id
  for id in $(xdotool search --name '^Hedgerow v1\.95$'); do
    xprop -id "$id" WM_STATE | grep -q 'window state' && { echo "$id"; return 0; }
  done
  return 1
}
managed() { [ -n "$(main_window)" ]; }
iconic() { xprop -id "$1" WM_STATE | grep -q 'window state: Iconic'; }
on_taskbar() { xprop -root _NET_CLIENT_LIST | grep -qw "$(hex "$1")"; }

"$work/app/hedgerow" > "$work/hedgerow.log" 2>&1 &
app_pid=$!
wait_until 20 managed || fail "the main window never reached the window manager"
window=$(main_window)
wait_until 5 iconic "$window" \
  || fail "the window did not start iconified ($(xprop -id "$window" WM_STATE _NET_WM_STATE))"
on_taskbar "$window" || fail "the iconified window is not on the taskbar"
xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN \
  || fail "the window manager does not report the window hidden"
# It stays that way once start-up is over.
sleep 1
iconic "$window" && on_taskbar "$window" || fail "the window left the iconic state by itself"

# The user restores it from the taskbar.
xdotool windowactivate "$window" 2>/dev/null
restored() {
  xprop -id "$1" WM_STATE | grep -q 'window state: Normal' \
    && xwininfo -id "$1" | grep -q 'Map State: IsViewable'
}
wait_until 10 restored "$window" || fail "the iconified window could not be restored"

kill -TERM "$app_pid"
wait_until 10 sh -c "! kill -0 $app_pid" || fail "TERM did not end the program"
wait "$app_pid"
app_pid=
echo "with no notification area, launch minimised started the window iconified on the taskbar"
