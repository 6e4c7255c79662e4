#!/usr/bin/env bash
# hedgerow.exe under Wine on its own X server with no XEmbed tray host, so Wine
# keeps the icon in its own "Wine System Tray" window: the icon shows there;
# minimising takes the main window off the screen and the taskbar, and a left
# double click on the icon brings it back normal and active. A second start
# with "launch minimised" in the settings shows no window, only the icon, and
# a double click brings the window up. The icon goes when the program ends.
# The whole Wine session runs in a network namespace of its own with a
# temporary prefix and home.
# Argument: path of hedgerow.exe. Exit 77: cannot run here.
set -u

binary=${1:-}
[ -n "$binary" ] && [ -f "$binary" ] || { echo "no hedgerow.exe: $binary"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespace)"; exit 77; }
for tool in wine wineserver Xvfb openbox xdotool xprop xwininfo unshare ip; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 77; }
done

. "$(dirname "$0")/../e2e_support.sh"
enter_own_network_namespace "$@"

work=$(mktemp -d)
export HOME="$work/home" WINEPREFIX="$work/prefix" WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
xvfb_pid= openbox_pid= app_pid=
cleanup() {
  stop "$app_pid"
  [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null
  stop "$openbox_pid" "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do echo "--- $log"; cat "$log"; done
  [ -n "${DISPLAY:-}" ] && { echo "--- window tree"; xwininfo -root -tree | grep -v '(has no name)'; }
  exit 1
}

mkdir -p "$work/app" "$work/home"
cp "$binary" "$work/app/hedgerow.exe"
# Only loopback ranges: the guard acts on what it blocks.
printf 'Lab:127.0.0.5-127.0.0.9\r\n' > "$work/app/Guarding.P2P"

start_x_and_window_manager

wine wineboot --init > "$work/wineboot.log" 2>&1 || fail "wineboot failed"
wineserver -w

# hex WINDOW: the id as xprop and xwininfo print it.
hex() { printf '0x%x' "$1"; }
viewable() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
main_window() { xdotool search --onlyvisible --name '^Hedgerow v1\.95$' | head -n1; }
window_shown() { [ -n "$(main_window)" ]; }
on_taskbar() { xprop -root _NET_CLIENT_LIST | grep -qw "$(hex "$1")"; }
# shown_normally WINDOW: on the screen, not iconic, and the active window.
shown_normally() {
  viewable "$1" && xprop -id "$1" WM_STATE | grep -q 'window state: Normal' \
    && ! xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN \
    && xprop -root _NET_ACTIVE_WINDOW | grep -qw "$(hex "$1")"
}
# in_tray_only WINDOW: off the screen and off the taskbar (withdrawn, not iconic).
in_tray_only() { ! viewable "$1" && ! on_taskbar "$1"; }

# No XEmbed tray host here on purpose: Wine 8 docks the icon in one (trayer)
# and receives the button events on it, but never passes them on to the icon,
# so a click there reaches no program. Where no such host runs, Wine keeps the
# icons in a window of its own, "Wine System Tray", shown only while it holds
# an icon. It lays them out left to right in square slots as high as the
# window, and this program's is the only one. tray_icon: that window is shown;
# sets icon_x, icon_y to the centre of its first slot on the screen.
tray_icon() {
  local tray x y h
  tray=$(xdotool search --onlyvisible --name '^Wine System Tray$' | head -n1)
  [ -n "$tray" ] || return 1
  # xwininfo, not xdotool getwindowgeometry: that adds the frame's offset
  # twice under a reparenting window manager.
  read -r x y h < <(xwininfo -id "$tray" | awk '/Absolute upper-left X/ { x = $NF }
    /Absolute upper-left Y/ { y = $NF } /Height:/ { h = $NF } END { print x, y, h }')
  icon_x=$((x + h / 2)) icon_y=$((y + h / 2))
}
no_tray_icon() { ! tray_icon; }
# No --sync: it waits for a motion that never comes when the pointer is
# already there.
double_click_icon() {
  xdotool mousemove "$icon_x" "$icon_y" click --repeat 2 --delay 100 1
}
start_program() {
  (cd "$work/app" && exec wine "$work/app/hedgerow.exe") > "$work/hedgerow-$1.log" 2>&1 &
  app_pid=$!
  wait_until 60 tray_icon || fail "$1: the icon did not show in the tray"
}
# Closing the window is the saving way out; the icon leaves the tray with it.
end_program() {
  local window
  window=$(main_window)
  xdotool windowactivate --sync "$window" >/dev/null 2>&1
  xdotool key alt+F4
  wait_until 20 sh -c "! kill -0 $app_pid" || fail "the program did not end when its window closed"
  wait "$app_pid"
  app_pid=
  wait_until 10 no_tray_icon || fail "the icon stayed in the tray after the program ended"
}

# 1. Minimise to the tray and back.
start_program first
wait_until 30 window_shown || fail "the main window did not appear"
window=$(main_window)
wait_until 10 shown_normally "$window" || fail "the main window is not shown normally at start"
xdotool windowminimize "$window"
wait_until 10 in_tray_only "$window" \
  || fail "minimising left the window on the screen or the taskbar ($(xprop -id "$window" WM_STATE))"
tray_icon || fail "the icon left the tray when the window was minimised"
double_click_icon
wait_until 10 shown_normally "$window" || fail "a double click on the icon did not restore the window"
end_program

# 2. Launch minimised: only the icon is there until it is double-clicked.
printf ' 1 \r\n90%%\r\n' > "$work/app/ZI2Config.p2p"
start_program minimised
# Start-up ends within moments of the icon showing; give it two seconds.
if wait_until 2 window_shown; then
  fail "the main window showed although the settings launch minimised"
fi
for id in $(xdotool search --name '^Hedgerow v1\.95$'); do
  in_tray_only "$id" || fail "the main window is on the screen or the taskbar"
done
double_click_icon
wait_until 10 window_shown || fail "a double click on the icon did not show the window"
window=$(main_window)
wait_until 10 shown_normally "$window" || fail "the window shown from the tray is not normal"
end_program
echo "the icon showed in the Wine tray; minimise and launch minimised hid the window; a double click restored it"
