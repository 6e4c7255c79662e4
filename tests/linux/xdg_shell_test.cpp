/*
 * Tests XdgShell, whose ShellExecuteA opens a target in the desktop's default application and
 * reports the result as an integer. Results above 32 mean success, and SE_ERR_NOASSOC, SE_ERR_FNF
 * and 5 mark the different failures. SetUp builds a private desktop with HOME and the XDG
 * variables in a temporary directory and a marker handler as the text/plain default. TearDown
 * restores each variable changed through set and deletes the directory. Tests swap the handler,
 * narrow PATH or add a stub gdbus before calling the shell, and also check showOpenWith's portal
 * call and targetUri.
 */
#include "platform/linux/xdg_shell.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace hedgerow {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Creates parent directories, then writes text; with executable, owner read, write and execute are
// added to the existing mode.
void writeFile(const fs::path& path, const std::string& text, bool executable = false) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  if (executable) fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

// Returns nullopt only when the file cannot be opened, so awaitFile keeps polling until the
// handler has created it.
std::optional<std::string> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits a little for a file another process writes.
std::optional<std::string> awaitFile(const fs::path& path) {
  // 100 tries 50 ms apart allow about five seconds before nullopt.
  for (int i = 0; i < 100; ++i) {
    if (auto text = readFile(path)) return text;
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

// A desktop of our own: HOME and every XDG directory in a temporary folder,
// the generic xdg-utils mode, and no browser to fall back on, so nothing but
// the handlers made here can ever be started.
class XdgShellTest : public ::testing::Test {
 protected:
  // ASSERT_NE stops the test when mkdtemp fails. mkdtemp fills in the XXXXXX of the mutable
  // pattern and creates the directory.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "hedgerow-xdg-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    const fs::path data = root / "data";
    fs::create_directories(root / "home");
    fs::create_directories(root / "config");
    fs::create_directories(root / "config-dirs");
    fs::create_directories(root / "system");
    fs::create_directories(root / "runtime");
    // The system's MIME database tells types apart; its applications stay out.
    fs::create_directory_symlink("/usr/share/mime", root / "system" / "mime");
    set("HOME", (root / "home").string());
    set("XDG_CONFIG_HOME", (root / "config").string());
    set("XDG_CONFIG_DIRS", (root / "config-dirs").string());
    set("XDG_DATA_HOME", data.string());
    set("XDG_DATA_DIRS", (root / "system").string());
    set("XDG_RUNTIME_DIR", (root / "runtime").string());
    set("XDG_CURRENT_DESKTOP", "X-Generic");
    set("WAYLAND_DISPLAY", "hedgerow-test-no-display");
    set("BROWSER", "false");
    // These are cleared through set, so TearDown brings back their earlier values. Child processes
    // then see no X display or session bus address.
    for (const char* name :
         {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
          "MATE_DESKTOP_SESSION_ID", "DESKTOP_SESSION", "XDG_MENU_PREFIX"})
      set(name, std::nullopt);

    marker = root / "opened";
    // This handler prints the path it was given, not the file's content, so the marker equals
    // document.string() only when the handler received that local path.
    handler("hedgerow-marker", "printf '%s' \"$1\" > '" + marker.string() + "'\n");
    writeFile(root / "config" / "mimeapps.list",
              "[Default Applications]\ntext/plain=hedgerow-marker.desktop\n");
    // A space in the name exercises quoting of the path on its way to the handler.
    document = root / "my notes.txt";
    writeFile(document, "plain text\n");
  }

  // Restores each variable recorded by set, or unsets it if it was unset before. remove_all
  // reports errors through ignored instead of throwing.
  void TearDown() override {
    for (const auto& [name, value] : saved) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // The first call for a name records its value from before SetUp changed anything. A later call,
  // such as a test's PATH change, therefore still restores the original.
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

  // A desktop entry whose program runs body with the opened file as $1.
  void handler(const std::string& name, const std::string& body) {
    // %f passes the handler one local file path as $1. The entry goes into
    // XDG_DATA_HOME/applications, where the name.desktop given in mimeapps.list is resolved.
    const fs::path script = root / (name + ".sh");
    writeFile(script, "#!/bin/sh\n" + body, true);
    writeFile(
        root / "data" / "applications" / (name + ".desktop"),
        "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + script.string() + " %f\n");
  }

  fs::path root;
  fs::path marker;
  fs::path document;
  std::map<std::string, std::optional<std::string>> saved;
};

TEST_F(XdgShellTest, OpensAFileInItsDefaultApplication) {
  XdgShell shell(20s);
  // The plain path and its file address must both reach the handler as the same local path. The
  // marker is removed first, so each pass reads only its own result.
  for (const std::string& target : {document.string(), targetUri(document.string())}) {
    SCOPED_TRACE(target);
    fs::remove(marker);
    // Besides verb and target, only empty strings and the show flag are passed; a result above 32
    // means the open succeeded.
    EXPECT_GT(shell.ShellExecuteA("Open", target, "", "", SW_SHOWNORMAL), 32);
    EXPECT_EQ(awaitFile(marker), document.string());
  }
}

TEST_F(XdgShellTest, TellsTheFailuresApart) {
  writeFile(root / "blob.hedgerow-unknown", std::string("\x01\x02\x03\xff\x00\x7f", 6));
  struct Case {
    const char* name;
    std::string verb;
    std::string target;
    std::intptr_t result;
  };
  // A type or scheme with no default, and an unknown verb such as print, map to SE_ERR_NOASSOC. A
  // missing file, given as a path or as a file address, maps to SE_ERR_FNF.
  const std::vector<Case> cases = {
      {"type without a default application", "Open", (root / "blob.hedgerow-unknown").string(),
       SE_ERR_NOASSOC},
      {"web address without a browser", "Open", "https://kestrel.example.org/", SE_ERR_NOASSOC},
      {"missing file", "Open", (root / "missing.txt").string(), SE_ERR_FNF},
      {"missing file address", "Open", targetUri((root / "gone.txt").string()), SE_ERR_FNF},
      {"unknown verb", "print", document.string(), SE_ERR_NOASSOC},
  };
  XdgShell shell(20s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shell.ShellExecuteA(c.verb, c.target, "", "", SW_SHOWNORMAL), c.result);
  }
  // None of these may start the marker handler.
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(XdgShellTest, FailingHandlerIsAnOtherFailure) {
  handler("hedgerow-broken", "exit 1\n");
  writeFile(root / "config" / "mimeapps.list",
            "[Default Applications]\ntext/plain=hedgerow-broken.desktop\n");
  XdgShell shell(20s);
  // A handler exiting with status 1 yields 5, distinct from both SE_ERR_NOASSOC and SE_ERR_FNF.
  EXPECT_EQ(shell.ShellExecuteA("Open", document.string(), "", "", SW_SHOWNORMAL), 5);
}

TEST_F(XdgShellTest, NoOpenerInstalledMeansNoAssociation) {
  const fs::path empty = root / "empty-bin";
  fs::create_directories(empty);
  set("PATH", empty.string());
  XdgShell shell(20s);
  // PATH naming an empty directory leaves no opener program to run, which is reported as
  // SE_ERR_NOASSOC rather than 5.
  EXPECT_EQ(shell.ShellExecuteA("Open", document.string(), "", "", SW_SHOWNORMAL), SE_ERR_NOASSOC);
}

TEST_F(XdgShellTest, ApplicationStillRunningAfterTheGraceCountsAsOpened) {
  handler("hedgerow-slow", "sleep 3\n");
  writeFile(root / "config" / "mimeapps.list",
            "[Default Applications]\ntext/plain=hedgerow-slow.desktop\n");
  XdgShell shell(300ms);
  const auto start = std::chrono::steady_clock::now();
  // The handler sleeps 3 s, well past the 300 ms grace. The call must still succeed in under 2.5
  // s, so a handler still running after the grace counts as opened.
  EXPECT_GT(shell.ShellExecuteA("Open", document.string(), "", "", SW_SHOWNORMAL), 32);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
}

TEST_F(XdgShellTest, ChooserGoesThroughThePortalWithoutWaiting) {
  const fs::path bin = root / "bin";
  const fs::path calls = root / "gdbus-args";
  // Records its arguments one per line, then lingers like a slow bus.
  writeFile(bin / "gdbus",
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + calls.string() +
                ".tmp'\nmv '" + calls.string() + ".tmp' '" + calls.string() + "'\nsleep 3\n",
            true);
  set("PATH", bin.string() + ":" + std::getenv("PATH"));
  XdgShell shell;
  const auto start = std::chrono::steady_clock::now();
  // showOpenWith must return in under 1 s even though the stub sleeps 3 s. It must hand gdbus a
  // portal OpenURI call with the target as a quoted file address and ask set to true.
  shell.showOpenWith("/tmp/a dir/it's.txt");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_EQ(awaitFile(calls),
            "call\n--session\n--dest\norg.freedesktop.portal.Desktop\n--object-path\n"
            "/org/freedesktop/portal/desktop\n--method\norg.freedesktop.portal.OpenURI.OpenURI\n"
            "''\n'file:///tmp/a%20dir/it%27s.txt'\n{'ask': <true>}\n");

  // Without gdbus there is no chooser to offer, and no error either.
  set("PATH", (root / "empty-bin").string());
  // empty-bin is never created in this test, so PATH names a directory that does not exist; the
  // call must still return quietly.
  shell.showOpenWith("https://kestrel.example.org/");
}

TEST(TargetUriTest, PathsBecomeFileAddressesAndAddressesStay) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/home/u/list.HTML", "file:///home/u/list.HTML"},
      {"/tmp/a b/x#1%.txt", "file:///tmp/a%20b/x%231%25.txt"},
      {"/tmp/caf\xc3\xa9", "file:///tmp/caf%C3%A9"},
      {"https://ipdb.example.org/uploadertest/zi2.asp",
       "https://ipdb.example.org/uploadertest/zi2.asp"},
      {"file:///already/there", "file:///already/there"},
  };
  for (const auto& [target, uri] : cases) EXPECT_EQ(targetUri(target), uri) << target;
}

}  // namespace
}  // namespace hedgerow
