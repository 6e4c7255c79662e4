#!/usr/bin/python3
"""Hedgerow as a user gets it: installed with cmake --install, started by an
unprivileged user.

As root: installs the build into a temporary prefix (which sets the close
helper's group, mode and capability), checks the desktop file and the
AppStream metainfo, leaves a capability on the program file (as an old
set-up would), and builds a tiny Qt style plugin that writes the capabilities
of the process that loads it. Then, in a network namespace of its own with
only loopback up, as the user nobody (with the group hedgerow) on Xvfb with a
private D-Bus session: a first start creates $XDG_DATA_HOME/hedgerow and keeps
its files there, holds no capability (nor does the plugin that
QT_PLUGIN_PATH and QT_STYLE_OVERRIDE slip in) and says it dropped them; a
second start closes a blocked loopback connection through the helper, logs
it, and leaves a neighbour alone.

Argument 1: the hedgerow program of a build tree. Exits 77 when it cannot run.
"""
import grp
import os
import pwd
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time

SKIP = 77
INNER = "--inner"
NOBODY = "nobody"
GROUP = "hedgerow"
CAPTION = "Hedgerow v1.95"

PLUGIN_SOURCE = r"""
#include <QStyleFactory>
#include <QStylePlugin>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

class CapabilityProbe : public QStylePlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QStyleFactoryInterface" FILE "probe.json")
 public:
  QStyle* create(const QString&) override {
    std::ifstream status("/proc/self/status");
    std::ofstream out(std::getenv("HEDGEROW_PROBE_OUT"));
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("Cap", 0) == 0) out << line << "\n";
    }
    return QStyleFactory::create("Fusion");
  }
};

#include "probe.moc"
"""


def skip(reason):
    print("skipped: " + reason)
    sys.exit(SKIP)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def run(argv, **kwargs):
    return subprocess.run(argv, check=True, capture_output=True, text=True, **kwargs)


def build_tree(program):
    folder = os.path.dirname(os.path.abspath(program))
    while folder != "/":
        if os.path.exists(os.path.join(folder, "CMakeCache.txt")):
            return folder
        folder = os.path.dirname(folder)
    skip("no build tree above " + program)


def build_probe(folder):
    os.makedirs(folder)
    with open(os.path.join(folder, "probe.cpp"), "w") as f:
        f.write(PLUGIN_SOURCE)
    with open(os.path.join(folder, "probe.json"), "w") as f:
        f.write('{ "Keys": [ "capabilityprobe" ] }\n')
    moc = "/usr/lib/qt6/libexec/moc"
    run([moc, "-o", os.path.join(folder, "probe.moc"), os.path.join(folder, "probe.cpp")])
    flags = run(["pkg-config", "--cflags", "--libs", "Qt6Widgets"]).stdout.split()
    styles = os.path.join(folder, "plugins", "styles")
    os.makedirs(styles)
    os.chmod(folder, 0o755)
    run(["c++", "-std=c++17", "-shared", "-fPIC", "-I" + folder, "-o",
         os.path.join(styles, "libcapabilityprobe.so"), os.path.join(folder, "probe.cpp")] + flags)
    return os.path.join(folder, "plugins")


def capability_lines(text):
    return {line.split(":")[0]: line.split(":")[1].strip()
            for line in text.splitlines() if line.startswith("Cap")}


def outer(program):
    if os.geteuid() != 0:
        skip("needs root")
    for tool in ("Xvfb", "openbox", "dbus-run-session", "setpriv", "unshare", "ip", "setcap",
                 "getcap", "cmake", "c++", "pkg-config", "desktop-file-validate", "appstreamcli",
                 "groupadd", "groupdel"):
        if not shutil.which(tool):
            skip(tool + " is missing")
    if not os.path.exists("/usr/lib/qt6/libexec/moc"):
        skip("Qt's moc is missing")
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        skip("python3-pyatspi is missing")
    if subprocess.run(["unshare", "-n", "true"], capture_output=True).returncode != 0:
        skip("cannot make a network namespace")
    try:
        nobody = pwd.getpwnam(NOBODY)
    except KeyError:
        skip("no user nobody")

    group_existed = subprocess.run(["getent", "group", GROUP],
                                   capture_output=True).returncode == 0
    work = tempfile.mkdtemp(prefix="hedgerow-installed-")
    os.chmod(work, 0o755)
    try:
        prefix = os.path.join(work, "prefix")
        installed = run(["cmake", "--install", build_tree(program), "--prefix", prefix])
        print(installed.stdout)
        helper = os.path.join(prefix, "libexec", "hedgerow", "hedgerow-close-helper")
        info = os.stat(helper)
        gid = grp.getgrnam(GROUP).gr_gid
        check(info.st_uid == 0 and info.st_gid == gid, "helper owner %d:%d" % (info.st_uid,
                                                                              info.st_gid))
        check(stat.S_IMODE(info.st_mode) == 0o750, "helper mode %o" % info.st_mode)
        check("cap_net_admin=ep" in run(["getcap", helper]).stdout, "helper capability")
        binary = os.path.join(prefix, "bin", "hedgerow")
        check(os.path.exists(binary), "no program in the prefix")
        check(run(["getcap", binary]).stdout.strip() == "", "the program holds a capability")
        for path in ("share/man/man1/hedgerow.1", "share/icons/hicolor/scalable/apps/hedgerow.svg",
                     "share/icons/hicolor/48x48/apps/hedgerow.png"):
            check(os.path.exists(os.path.join(prefix, path)), path + " not installed")
        run(["desktop-file-validate",
             os.path.join(prefix, "share/applications/org.example.hedgerow.desktop")])
        run(["appstreamcli", "validate", "--no-net",
             os.path.join(prefix, "share/metainfo/org.example.hedgerow.metainfo.xml")])
        with open(os.path.join(prefix, "share/applications/org.example.hedgerow.desktop")) as f:
            desktop = f.read()
        check("MimeType=x-scheme-handler/qvdat;" in desktop and "Icon=hedgerow" in desktop,
              "desktop file: " + desktop)

        # What an old set-up left behind: the capability on the program itself.
        run(["setcap", "cap_net_admin+ep", binary])
        plugins = build_probe(os.path.join(work, "probe"))

        home = os.path.join(work, "home")
        runtime = os.path.join(work, "runtime")
        for folder in (home, runtime):
            os.mkdir(folder, 0o700)
            os.chown(folder, nobody.pw_uid, nobody.pw_gid)
        env = {
            "PATH": "/usr/sbin:/usr/bin:/sbin:/bin",
            "HOME": home,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "QT_PLUGIN_PATH": plugins,
            "QT_STYLE_OVERRIDE": "capabilityprobe",
            "HEDGEROW_PROBE_OUT": os.path.join(home, "probe.txt"),
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        }
        # A copy that nobody can read, wherever the source tree is.
        script = os.path.join(work, "installed_program_test.py")
        shutil.copy(os.path.abspath(__file__), script)
        os.chmod(script, 0o644)
        # Connection tracking on in the namespace (a rule that uses it), so
        # that the guard hears of new connections through the helper.
        tracking = shutil.which("nft") is not None
        env["HEDGEROW_TEST_TRACKING"] = "1" if tracking else "0"
        track = ("nft 'add table inet t; add chain inet t o { type filter hook output priority 0; }; "
                 "add rule inet t o ct state new accept' && " if tracking else "")
        inner_command = ("ip link set lo up && " + track + "exec setpriv --reuid=%d --regid=%d --groups=%d "
                         "--inh-caps=-all -- dbus-run-session -- %s %s %s %s %s" % (
                             nobody.pw_uid, nobody.pw_gid, gid, sys.executable, script, INNER,
                             binary, prefix))
        return subprocess.run(["unshare", "-n", "--", "sh", "-c", inner_command], env=env,
                              timeout=240).returncode
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if not group_existed:
            subprocess.run(["groupdel", GROUP], capture_output=True)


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


def status_pane(pyatspi):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.name != "hedgerow":
            continue
        for node in walk(app):
            if (node.getRole() == pyatspi.ROLE_TEXT and
                    node.getState().contains(pyatspi.STATE_MULTI_LINE)):
                return node.queryText().getText(0, -1)
    return None


def start(binary):
    return subprocess.Popen([binary], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def end(app):
    app.send_signal(signal.SIGTERM)
    code = app.wait(timeout=20)
    check(code == 0, "SIGTERM should save and end, got %d: %s" % (code, app.stderr.read()))


def connect(address):
    listener = socket.socket()
    listener.bind((address, 0))
    listener.listen(4)
    client = socket.create_connection(listener.getsockname())
    server, _ = listener.accept()
    return listener, client, server


def aborted(sock, seconds):
    sock.settimeout(0.1)
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            if sock.recv(1) == b"":
                return True
        except socket.timeout:
            continue
        except OSError:
            return True
    return False


def inner(binary, prefix):
    import pyatspi

    check(os.getuid() != 0, "the inner part runs as nobody")
    data = os.path.join(os.environ["XDG_DATA_HOME"], "hedgerow")
    xvfb, wm = start_display()
    app = None
    try:
        # First start: the data directory is made, no capability is held.
        app = start(binary)
        first = wait_for("the status pane", lambda: status_pane(pyatspi))
        print(first)
        check("kept in " + data + ": Hedgerow is installed" in first, "no data directory note")
        check("dropped them all" in first, "no note about the dropped capabilities")
        check("cannot close" not in first, "the helper should be usable")
        if os.environ.get("HEDGEROW_TEST_TRACKING") == "1":
            check("each new connection is checked as it opens" in first,
                  "new connections should be announced through the helper")
        else:
            check("reading the connection table on every tick" in first, "no word on the guard")
        with open("/proc/%d/status" % app.pid) as f:
            held = capability_lines(f.read())
        for name in ("CapInh", "CapPrm", "CapEff", "CapAmb"):
            check(held[name] == "0000000000000000", "program %s %s" % (name, held[name]))
        with open(os.environ["HEDGEROW_PROBE_OUT"]) as f:
            probed = capability_lines(f.read())
        check(probed.get("CapEff") == "0000000000000000" and
              probed.get("CapPrm") == "0000000000000000", "the style plugin ran with %r" % probed)
        end(app)
        app = None
        check(sorted(os.listdir(data)) == ["Guarding.P2P", "Guarding.P2P.lock", "ZI2Config.p2p"],
              "files: %r" % os.listdir(data))
        check(stat.S_IMODE(os.stat(data).st_mode) == 0o700, "data directory mode")
        for root, _, files in os.walk(prefix):
            for name in files:
                check(not name.startswith(("Guarding.P2P", "ZI2Config.p2p", "list.HTML")),
                      "written into the prefix: " + os.path.join(root, name))

        # Second start: a blocked connection is closed through the helper.
        with open(os.path.join(data, "Guarding.P2P"), "wb") as f:
            f.write(b"Test Range:127.0.0.2\r\n")
        app = start(binary)
        wait_for("the status pane", lambda: status_pane(pyatspi))
        time.sleep(1)
        blocked = connect("127.0.0.2")
        neighbour = connect("127.0.0.3")
        check(aborted(blocked[1], 5), "the connection to 127.0.0.2 is still open")
        neighbour[1].send(b"y")
        neighbour[2].settimeout(1)
        check(neighbour[2].recv(1) == b"y", "the connection to 127.0.0.3 was disturbed")
        logged = wait_for("the closure in the status pane", lambda: (
            lambda text: text if text and "Connection forcefully closed on: 127.0.0.2 - Test Range"
            in text else None)(status_pane(pyatspi)), 5)
        print(logged)
        check("Could not close" not in logged, "a close was refused")
        end(app)
        app = None
        print("ok")
        return 0
    finally:
        for process in (app, wm, xvfb):
            if process is not None and process.poll() is None:
                process.kill()
                process.wait()


def main():
    if len(sys.argv) == 4 and sys.argv[1] == INNER:
        return inner(sys.argv[2], sys.argv[3])
    if len(sys.argv) != 2:
        print("usage: installed_program_test.py path/to/hedgerow")
        return 2
    return outer(os.path.abspath(sys.argv[1]))


if __name__ == "__main__":
    sys.exit(main())
