#!/usr/bin/env bash
# The real program in a real XEmbed notification area (trayer) on its own X
# server: the icon docks in the tray; minimising takes the window off the
# screen and the taskbar, and a left double click on the icon brings it back
# normal and active. A second start with "launch minimised" in the settings
# shows no window, only the icon, and a double click brings the window up.
# There is no session bus, so Qt docks through XEmbed rather than a
# StatusNotifier watcher. Runs in a network namespace of its own, with a
# temporary home and a copy of the program.
# Argument: path of the hedgerow binary. Exit 77: cannot run here.
set -u

binary=${1:-}
[ -n "$binary" ] && [ -x "$binary" ] || { echo "no hedgerow binary: $binary"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespace)"; exit 77; }
for tool in Xvfb openbox trayer xdotool xprop xwininfo python3 unshare; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 77; }
done

. "$(dirname "$0")/../e2e_support.sh"
enter_own_network_namespace "$@"

work=$(mktemp -d)
xvfb_pid= openbox_pid= tray_pid= app_pid=
cleanup() {
  stop "$app_pid" "$tray_pid" "$openbox_pid" "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do echo "--- $log"; cat "$log"; done
  [ -n "${DISPLAY:-}" ] && { echo "--- window tree"; xwininfo -root -tree | grep -v '(has no name)'; }
  exit 1
}

# The program and its files, alone in a temporary directory; the block list
# holds loopback ranges only.
mkdir -p "$work/app" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cp "$binary" "$work/app/hedgerow"
printf 'Lab:127.0.0.5-127.0.0.9\r\n' > "$work/app/Guarding.P2P"

# The bus address leads nowhere, so no bus is started on demand and Qt finds
# no StatusNotifier watcher.
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_RUNTIME_DIR="$work/runtime" XDG_CURRENT_DESKTOP=X-Generic BROWSER=false \
  QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
unset WAYLAND_DISPLAY DESKTOP_SESSION KDE_FULL_SESSION XDG_SESSION_DESKTOP QT_QPA_PLATFORMTHEME

start_x_and_window_manager

# tray_owned: a tray host holds the XEmbed tray selection of screen 0.
tray_owned() {
  python3 - <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
display = x.XOpenDisplay(None)
sys.exit(0 if display and x.XGetSelectionOwner(
    display, x.XInternAtom(display, b"_NET_SYSTEM_TRAY_S0", 0)) else 1)
PY
}
trayer --edge top --align right --widthtype request --height 32 --SetDockType true \
  > "$work/trayer.log" 2>&1 &
tray_pid=$!
panel_window() { xdotool search --all --pid "$tray_pid" --classname '^panel$' | head -n1; }
tray_up() { tray_owned && [ -n "$(panel_window)" ]; }
wait_until 10 tray_up || fail "trayer did not take the tray"
panel=$(panel_window)

# hex WINDOW: the id as xprop and xwininfo print it.
hex() { printf '0x%x' "$1"; }
viewable() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
# The main window, once it has been shown.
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

# docked_icon: a mapped window of the program lies inside the tray host's
# window; sets icon_x, icon_y to its centre on the screen.
docked_icon() {
  local tree id
  tree=$(xwininfo -id "$panel" -tree) || return 1
  for id in $(xdotool search --pid "$app_pid"); do
    grep -qw "$(hex "$id")" <<< "$tree" && viewable "$id" || continue
    eval "$(xdotool getwindowgeometry --shell "$id")"
    icon_x=$((X + WIDTH / 2)) icon_y=$((Y + HEIGHT / 2))
    return 0
  done
  return 1
}
# No --sync: it waits for a motion that never comes when the pointer is
# already there.
double_click_icon() {
  xdotool mousemove "$icon_x" "$icon_y" click --repeat 2 --delay 100 1
}
start_program() {
  "$work/app/hedgerow" > "$work/hedgerow-$1.log" 2>&1 &
  app_pid=$!
  wait_until 20 docked_icon || fail "$1: the icon did not dock in the tray"
}
end_program() {
  kill -TERM "$app_pid"
  wait_until 10 sh -c "! kill -0 $app_pid" || fail "TERM did not end the program"
  wait "$app_pid"
  app_pid=
}

# 1. Minimise to the tray and back.
start_program first
wait_until 20 window_shown || fail "the main window did not appear"
window=$(main_window)
wait_until 10 shown_normally "$window" || fail "the main window is not shown normally at start"
xdotool windowminimize "$window"
wait_until 10 in_tray_only "$window" \
  || fail "minimising left the window on the screen or the taskbar ($(xprop -id "$window" WM_STATE))"
double_click_icon
wait_until 10 shown_normally "$window" || fail "a double click on the icon did not restore the window"
end_program

# 2. Launch minimised: only the icon is there until it is double-clicked.
printf ' 1 \r\n90%%\r\n' > "$work/app/ZI2Config.p2p"
start_program minimised
# Start-up ends within moments of the icon docking; give it two seconds.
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
echo "the icon docked in trayer; minimise and launch minimised hid the window; a double click restored it"
