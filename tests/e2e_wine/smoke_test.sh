#!/usr/bin/env bash
# hedgerow.exe under Wine, on its own X server: a first start creates the
# block list and settings files beside the program and registers the qvdat
# scheme under HKEY_CLASSES_ROOT with exactly the expected keys and values; a
# block-link start shows "Hedgerow Update", stores the entry and ends once the
# box is dismissed. The whole Wine session (wineserver included) runs in a
# network namespace of its own with a temporary prefix and home.
# Argument: path of hedgerow.exe. Exit 77: cannot run here.
set -u

binary=${1:-}
[ -n "$binary" ] && [ -f "$binary" ] || { echo "no hedgerow.exe: $binary"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespace)"; exit 77; }
for tool in wine wineserver winepath Xvfb openbox xdotool xprop unshare ip; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 77; }
done

. "$(dirname "$0")/../e2e_support.sh"
enter_own_network_namespace "$@"

work=$(mktemp -d)
export HOME="$work/home" WINEPREFIX="$work/prefix" WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
xvfb_pid= openbox_pid= app_pid= linked_pid=
cleanup() {
  stop "$linked_pid" "$app_pid"
  [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null
  stop "$openbox_pid" "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do echo "--- $log"; cat "$log"; done
  [ -f "$work/app/Guarding.P2P" ] && { echo "--- Guarding.P2P"; tr -d '\r' < "$work/app/Guarding.P2P" | grep -v '^$'; }
  exit 1
}
# has_entry TEXT: the block list holds TEXT as one whole line.
has_entry() { tr -d '\r' < "$work/app/Guarding.P2P" | grep -qxF "$1"; }

mkdir -p "$work/app" "$work/home"
cp "$binary" "$work/app/hedgerow.exe"

start_x_and_window_manager

# A fresh prefix takes a while; make it before anything is timed.
wine wineboot --init > "$work/wineboot.log" 2>&1 || fail "wineboot failed"
wineserver -w

# 1. A first start creates both files and registers the scheme.
(cd "$work/app" && exec wine "$work/app/hedgerow.exe") > "$work/first-start.log" 2>&1 &
app_pid=$!
wait_until 60 test -f "$work/app/Guarding.P2P" -a -f "$work/app/ZI2Config.p2p" \
  || fail "the first start did not create Guarding.P2P and ZI2Config.p2p"
registered() { wine reg query 'HKEY_CLASSES_ROOT\qvdat\shell\open\command' >/dev/null 2>&1; }
wait_until 30 registered || fail "the qvdat scheme was not registered"
kill -0 "$app_pid" 2>/dev/null || fail "the first start ended by itself"

# Keys and values as "key|name|type|data" lines, in the order reg lists them.
wine reg query 'HKEY_CLASSES_ROOT\qvdat' /s > "$work/reg.log" 2>&1 || fail "reg query failed"
listing=$(tr -d '\r' < "$work/reg.log" | awk '
  /^HKEY_/ { key = $0; print key; next }
  /^    / { sub(/^    /, ""); n = split($0, part, /    /);
            printf "%s|%s|%s|%s\n", key, part[1], part[2], (n > 2 ? part[3] : "") }')
dir=$(winepath -w "$work/app" 2>/dev/null | tr -d '\r')
[ -n "$dir" ] || fail "winepath did not name the program directory"
# The keys and values as `reg` lists them, with the program directory to fill in.
template=$(cat "$(dirname "$0")/../win32/qvdat_registry_listing.txt") || fail "no expected listing"
expected=${template//@PROGRAM_DIRECTORY@/"$dir"}
if [ "$(printf '%s\n' "$listing" | sort)" != "$(printf '%s\n' "$expected" | sort)" ]; then
  echo "--- expected"; printf '%s\n' "$expected"; echo "--- found"; printf '%s\n' "$listing"
  fail "the registry entries differ"
fi
stop "$app_pid"
app_pid=

# 2. A block-link start: the entry is on disk while "Hedgerow Update" shows;
# dismissing it ends the program. Wine quotes the argument because of its
# blank, as a browser may: the program takes the quotes off.
(cd "$work/app" && exec wine "$work/app/hedgerow.exe" 'qvdat://Spaced Link@127.0.0.5') \
  > "$work/link-start.log" 2>&1 &
linked_pid=$!
wait_until 60 xdotool search --onlyvisible --name '^Hedgerow Update$' >/dev/null \
  || fail "no \"Hedgerow Update\" message appeared"
has_entry 'Spaced Link:127.0.0.5' || fail "the link's entry is not in the block list while the message shows"
box=$(xdotool search --onlyvisible --name '^Hedgerow Update$' | head -n1)
xdotool windowactivate --sync "$box" >/dev/null 2>&1
xdotool key Return
wait_until 20 sh -c "! kill -0 $linked_pid" || fail "the program did not end after the message"
wait "$linked_pid"
linked_pid=
has_entry 'Spaced Link:127.0.0.5' || fail "the link's entry was lost at the end"
echo "first start registered the scheme and made both files; the link start stored its entry"
