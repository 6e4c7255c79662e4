#!/usr/bin/python3
"""The real program on a real X display, read back through the accessibility bus.

Starts a copy of hedgerow in a temporary directory, inside a network namespace
of its own with only loopback up, on Xvfb with openbox and a private D-Bus
session. Reads the labels, the status pane, the list, the check boxes and the
slider; switches to the status view through the View menu with the keyboard;
takes a screenshot; minimises the window on a desktop with no notification
area and checks that it stays reachable; ends the program with SIGTERM, which must end it the way
closing the window does.

Argument 1: the hedgerow program. Exits 77 when the tools are missing.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
INNER = "HEDGEROW_E2E_INNER"
CAPTION = "Hedgerow v1.95"
# Entries inside 127.0.0.0/8 only: the guard may act on what it blocks.
BLOCK_LIST = b"Loopback test A:127.0.0.10-127.0.0.20\r\nLoopback test B:127.0.0.99\r\n"
# While the stand-in file service is in the tree, the list file is not read.
FILES_ARE_REAL = not os.path.exists(
    os.path.join(HERE, "..", "..", "src", "platform", "linux", "pending_services.h"))


def skip(reason):
    print("skipped: " + reason)
    sys.exit(SKIP)


def outer(program):
    for tool in ("Xvfb", "openbox", "dbus-run-session", "import", "xdotool", "unshare", "ip",
                 "xprop"):
        if not shutil.which(tool):
            skip(tool + " is missing")
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        skip("python3-pyatspi is missing")
    if subprocess.run(["unshare", "-n", "true"], capture_output=True).returncode != 0:
        skip("cannot make a network namespace (needs root)")
    runtime = tempfile.mkdtemp(prefix="hedgerow-xdg-")
    os.chmod(runtime, 0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
    env[INNER] = "1"
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"):
        env.pop(name, None)
    try:
        return subprocess.run(["unshare", "-n", "--", "dbus-run-session", "--", sys.executable,
                               os.path.abspath(__file__), program], env=env,
                              timeout=240).returncode
    finally:
        shutil.rmtree(runtime, ignore_errors=True)


def start_display():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,),
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_end)
    os.environ["DISPLAY"] = ":" + number.decode().strip()
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("the window manager", lambda: "window id" in subprocess.run(
        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True).stdout)
    return xvfb, wm


def wait_for(what, probe, seconds=20.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = probe()
        if found:
            return found
        time.sleep(0.2)
    raise AssertionError("timed out waiting for " + what)


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find_frame(pyatspi):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.name != "hedgerow":
            continue
        for node in walk(app):
            if node.getRole() == pyatspi.ROLE_FRAME and node.name == CAPTION:
                return node
    return None


def read_window(pyatspi, frame):
    seen = {"labels": [], "checks": {}, "sliders": [], "texts": [], "lists": []}
    for node in walk(frame):
        role = node.getRole()
        states = node.getState()
        showing = states.contains(pyatspi.STATE_SHOWING)
        if role == pyatspi.ROLE_LABEL:
            seen["labels"].append(node.name)
        elif role == pyatspi.ROLE_CHECK_BOX:
            seen["checks"][node.name] = states.contains(pyatspi.STATE_CHECKED)
        elif role == pyatspi.ROLE_SLIDER:
            seen["sliders"].append(node.queryValue().currentValue)
        elif role == pyatspi.ROLE_TEXT and states.contains(pyatspi.STATE_MULTI_LINE):
            text = node.queryText()
            seen["texts"].append((text.getText(0, -1), showing))
        elif role == pyatspi.ROLE_LIST:
            rows = [node.getChildAtIndex(i).name for i in range(node.childCount)]
            seen["lists"].append((rows, showing))
    return seen


def wm_state(window):
    return subprocess.run(["xprop", "-id", window, "WM_STATE"], capture_output=True,
                          text=True).stdout


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def inner(program):
    import pyatspi

    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    work = tempfile.mkdtemp(prefix="hedgerow-e2e-")
    xvfb = wm = app = None
    try:
        xvfb, wm = start_display()
        copy = os.path.join(work, "hedgerow")
        shutil.copy2(program, copy)
        with open(os.path.join(work, "Guarding.P2P"), "wb") as f:
            f.write(BLOCK_LIST)
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", HOME=work)
        app = subprocess.Popen([copy], cwd=work, env=env)
        frame = wait_for("the main window on the accessibility bus", lambda: find_frame(pyatspi))

        seen = read_window(pyatspi, frame)
        print(seen)
        for caption in ("Addresses:", "Ranges:", "Blocked:", "Aggression:", "90%"):
            check(caption in seen["labels"], "label " + caption + " missing")
        check(seen["checks"] == {"Block banned IPs.": True, "Lanch Minimzed": False},
              "check boxes: %r" % seen["checks"])
        check(seen["sliders"] == [90.0], "slider: %r" % seen["sliders"])
        check(len(seen["texts"]) == 1, "one status pane")
        status, _ = seen["texts"][0]
        check(status.startswith("Hedgerow v2.0 Alpha\n"), "status pane: %r" % status)
        check(len(seen["lists"]) == 1, "one list")
        rows, list_showing = seen["lists"][0]
        check(list_showing, "the IP Ranges view comes first")
        if FILES_ARE_REAL:
            check(rows == ["Loopback test A:127.0.0.10-127.0.0.20", "Loopback test B:127.0.0.99"],
                  "list rows: %r" % rows)

        window = wait_for("the X window", lambda: subprocess.run(
            ["xdotool", "search", "--name", "^" + CAPTION.replace(".", "\\.") + "$"],
            capture_output=True, text=True).stdout.split())[0]
        wait_for("the window manager to map the window", lambda: "Normal" in wm_state(window))
        subprocess.run(["xdotool", "windowactivate", "--sync", window], check=True)
        subprocess.run(["xdotool", "key", "--window", window, "alt+v"], check=True)
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "Return"], check=True)

        def switched():
            after = read_window(pyatspi, frame)
            return after if not after["lists"][0][1] and after["texts"][0][1] else None
        wait_for("the status view", switched, 10)

        shot = os.path.join(os.getcwd(), "window_atspi.png")
        subprocess.run(["import", "-window", "root", shot], check=True)
        print("screenshot: " + shot)

        # No notification area here: a minimised window must stay on the
        # taskbar (iconic), never be withdrawn.
        subprocess.run(["xdotool", "windowminimize", "--sync", window], check=True)
        time.sleep(0.5)
        state = wm_state(window)
        check("Iconic" in state, "minimised window state: %r" % state)
        subprocess.run(["xdotool", "windowactivate", "--sync", window], check=True)
        state = wm_state(window)
        check("Normal" in state, "restored window state: %r" % state)

        app.send_signal(signal.SIGTERM)
        code = app.wait(timeout=20)
        app = None
        check(code == 0, "SIGTERM should end the program like closing the window, got %d" % code)
        if FILES_ARE_REAL:
            with open(os.path.join(work, "Guarding.P2P"), "rb") as f:
                check(f.read().startswith(BLOCK_LIST), "the block list was not written back")
            check(os.path.exists(os.path.join(work, "ZI2Config.p2p")), "no settings file written")
        print("ok")
        return 0
    finally:
        for process in (app, wm, xvfb):
            if process is not None and process.poll() is None:
                process.kill()
                process.wait()
        shutil.rmtree(work, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        print("usage: window_atspi_test.py path/to/hedgerow")
        return 2
    program = os.path.abspath(sys.argv[1])
    if os.environ.get(INNER):
        return inner(program)
    return outer(program)


if __name__ == "__main__":
    sys.exit(main())
