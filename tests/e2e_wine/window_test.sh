#!/usr/bin/env bash
# The real main window under Wine, on its own X server with a window manager:
# its size is the fixed client area plus menu bar; the range dialog, reached
# with the mouse and filled with the keyboard (Tab order, no default button),
# adds an entry; closing the window writes both files. A screenshot of the
# desktop is kept in $HEDGEROW_SCREENSHOT when that is set. The whole Wine
# session runs in a network namespace of its own with a temporary prefix and home.
# Argument: path of hedgerow.exe. Exit 77: cannot run here.
set -u

binary=${1:-}
[ -n "$binary" ] && [ -f "$binary" ] || { echo "no hedgerow.exe: $binary"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespace)"; exit 77; }
for tool in wine wineserver Xvfb openbox xdotool xprop import unshare ip; do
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
  exit 1
}
find_window() { xdotool search --onlyvisible --name "^$1\$" | head -n1; }
window_shown() { [ -n "$(find_window "$1")" ]; }

mkdir -p "$work/app" "$work/home"
cp "$binary" "$work/app/hedgerow.exe"
# Only loopback ranges: the guard acts on what it blocks.
printf 'Loopback test:127.0.0.10-127.0.0.20\r\n' > "$work/app/Guarding.P2P"

start_x_and_window_manager
wine wineboot --init > "$work/wineboot.log" 2>&1 || fail "wineboot failed"
wineserver -w

(cd "$work/app" && exec wine "$work/app/hedgerow.exe") > "$work/app.log" 2>&1 &
app_pid=$!
wait_until 60 window_shown 'Hedgerow v1.95' || fail "the main window did not appear"
main=$(find_window 'Hedgerow v1.95')
sleep 1  # let it paint before the screenshot

# The X window holds what Wine draws: the menu bar and the 281 x 214 client
# area; the window manager adds the caption and border around it.
eval "$(xdotool getwindowgeometry --shell "$main")"
echo "main window: ${WIDTH} x ${HEIGHT}"
[ "$WIDTH" -ge 281 ] && [ "$WIDTH" -le 289 ] || fail "window width $WIDTH, expected about 281"
menu=$((HEIGHT - 214))
[ "$menu" -ge 15 ] && [ "$menu" -le 60 ] || fail "window height $HEIGHT, expected 214 + menu bar"
if [ -n "${HEDGEROW_SCREENSHOT:-}" ]; then
  import -window root "$HEDGEROW_SCREENSHOT" || fail "no screenshot"
fi

# "Add New Range/Address" at (4 + 68, 176 + 12) of the client area.
xdotool mousemove --window "$main" 72 $((menu + 188)) click 1
wait_until 20 window_shown 'Add New IP Range' || fail "the range dialog did not open"
dialog=$(find_window 'Add New IP Range')
xdotool windowactivate --sync "$dialog" >/dev/null 2>&1
# Focus starts in the profile name; Tab selects the next box's whole text.
xdotool key --delay 100 Tab
xdotool type --delay 50 '127.0.0.7'
xdotool key --delay 100 Tab
xdotool type --delay 50 '127.0.0.9'
xdotool key --delay 100 Tab space
wait_until 20 sh -c "! xdotool search --onlyvisible --name '^Add New IP Range\$' | grep -q ." \
  || fail "the range dialog did not close after Add This Range"

# Closing the window is the saving way out.
xdotool windowactivate --sync "$main" >/dev/null 2>&1
xdotool key alt+F4
wait_until 20 sh -c "! kill -0 $app_pid" || fail "the program did not end when its window closed"
wait "$app_pid"
app_pid=
[ -f "$work/app/ZI2Config.p2p" ] || fail "no settings file after closing"
tr -d '\r' < "$work/app/Guarding.P2P" > "$work/list.log"
grep -qxF 'Loopback test:127.0.0.10-127.0.0.20' "$work/list.log" || fail "the loaded entry was lost"
grep -qxF 'Evil Corporation:127.0.0.7-127.0.0.9' "$work/list.log" \
  || fail "the range typed into the dialog is not in Guarding.P2P"
echo "main window ${WIDTH} x ${HEIGHT}; the dialog added its range; closing wrote both files"
