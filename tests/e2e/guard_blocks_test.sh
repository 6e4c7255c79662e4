#!/bin/sh
# The real program guards: with a block list holding 127.0.0.2 it aborts a
# connection to 127.0.0.2 and leaves one to 127.0.0.3 alone. Runs in a network
# namespace of its own, so only its own loopback connections exist there.
# Argument: path of the hedgerow binary. Exit 77: cannot run here.
set -u

binary=${1:-}
[ -n "$binary" ] && [ -x "$binary" ] || { echo "no hedgerow binary: $binary"; exit 77; }
command -v python3 >/dev/null || { echo "needs python3"; exit 77; }

. "$(dirname "$0")/../e2e_support.sh"
enter_own_network_namespace "$@"

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A copy next to its own files, so that nothing outside the temp dir is read or written.
cp "$binary" "$work/hedgerow"
printf 'Test Range:127.0.0.2\r\n' > "$work/Guarding.P2P"
mkdir -p "$work/home"
HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
  QT_QPA_PLATFORM=offscreen "$work/hedgerow" > "$work/hedgerow.log" 2>&1 &
pid=$!

python3 - <<'PY'
import errno, socket, sys, time

def connect(address):
    listener = socket.socket()
    listener.bind((address, 0))
    listener.listen(4)
    client = socket.create_connection(listener.getsockname())
    server, _ = listener.accept()
    return listener, client, server

time.sleep(2)  # start-up done, ticks running
blocked = connect("127.0.0.2")
neighbour = connect("127.0.0.3")

def wait_for_abort(sock, seconds):
    sock.settimeout(0.1)
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            if sock.recv(1) == b"":
                return True
        except socket.timeout:
            continue
        except OSError as error:
            return error.errno in (errno.ECONNABORTED, errno.ECONNRESET)
    return False

if not wait_for_abort(blocked[1], 5):
    print("connection to 127.0.0.2 still open"); sys.exit(1)
neighbour[1].send(b"y")
neighbour[2].settimeout(1)
if neighbour[2].recv(1) != b"y":
    print("connection to 127.0.0.3 was disturbed"); sys.exit(1)
print("blocked connection aborted, neighbour alive")
PY
status=$?
[ $status -eq 0 ] || cat "$work/hedgerow.log"
exit $status
