# Shared by the end-to-end scripts (sourced, not run). Each script sets
# $work (its temporary directory) and defines fail() before using these.

# stop PID...: stops only processes this script started.
stop() {
  for p in "$@"; do
    [ -n "$p" ] && kill "$p" 2>/dev/null && wait "$p" 2>/dev/null
  done
}

# wait_until SECONDS COMMAND...: polls until COMMAND succeeds.
wait_until() {
  local tries=$(($1 * 10))
  shift
  while ! "$@" 2>/dev/null; do
    tries=$((tries - 1))
    [ $tries -gt 0 ] || return 1
    sleep 0.1
  done
}

# start_x_and_window_manager: an X server on a free display and openbox, so
# windows can be found and activated. Sets DISPLAY, xvfb_pid, openbox_pid.
start_x_and_window_manager() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 > "$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  # Generous: under a parallel test run a start can take long.
  wait_until 30 test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
  openbox --sm-disable > "$work/openbox.log" 2>&1 &
  openbox_pid=$!
  wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
  wait_until 30 wm_ready || fail "openbox did not start"
}

# enter_own_network_namespace "$@": re-runs the calling script in a fresh
# network namespace with lo up, so it can touch only its own connections.
# Exits 77 (skipped) where no namespace can be made.
enter_own_network_namespace() {
  command -v ip >/dev/null || { echo "needs ip"; exit 77; }
  if [ -z "${HEDGEROW_E2E_IN_NETNS:-}" ]; then
    unshare -n true 2>/dev/null || { echo "cannot make a network namespace (run as root)"; exit 77; }
    HEDGEROW_E2E_IN_NETNS=1 exec unshare -n "$0" "$@"
  fi
  ip link set lo up || exit 1
}
