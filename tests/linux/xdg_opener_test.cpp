/*
 * Exercises XdgOpener's open call and chooser offer against a throwaway desktop built by
 * PrivateDesktop. Its constructor points HOME and the XDG variables into a temporary directory,
 * and its destructor puts each variable it changed back. Each test first changes that desktop: it
 * replaces the default text/plain handler, narrows PATH, or puts a stub gdbus first on it. It then
 * checks the returned Outcome and, for successful opens, the marker file the handler script
 * writes. XdgOpenerWorld hands the same desktop to the shared OpenerContract suite, and the last
 * test pins down how targetUri turns paths into file addresses.
 */
#include "platform/linux/xdg_opener.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "contracts/opener_contract.h"

namespace hedgerow {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Creates missing parent directories first. The unnamed ofstream is flushed and closed at the end
// of the statement, so the file is complete before its permissions change. With executable, owner
// read, write and execute are added to whatever mode the file already had.
void writeFile(const fs::path& path, const std::string& text, bool executable = false) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  if (executable) fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

// Returns nullopt only when the file cannot be opened, so an existing but empty file still counts
// as present for awaitFile.
std::optional<std::string> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits a little for a file another process writes.
std::optional<std::string> awaitFile(const fs::path& path) {
  // 100 tries 50 ms apart give the other process about five seconds before the wait gives up with
  // nullopt.
  for (int i = 0; i < 100; ++i) {
    if (auto text = readFile(path)) return text;
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

// A desktop of our own: HOME and every XDG directory in a temporary folder,
// the generic xdg-utils mode, and no browser to fall back on, so nothing but
// the handlers made here can ever be started. Plain text opens in an
// application that copies the file it is handed to the marker file.
class PrivateDesktop {
 public:
  // mkdtemp fills in the trailing XXXXXX in place and creates that directory, which is why a
  // mutable string's data() is passed. A failure throws before any environment variable has been
  // changed.
  PrivateDesktop() {
    std::string pattern = (fs::temp_directory_path() / "hedgerow-xdg-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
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
    // These are cleared through set as well, so their earlier values come back afterwards. With
    // DISPLAY and the session bus address gone, child processes are told of no X display or
    // session bus.
    for (const char* name :
         {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
          "MATE_DESKTOP_SESSION_ID", "DESKTOP_SESSION", "XDG_MENU_PREFIX"})
      set(name, std::nullopt);

    marker = root / "opened";
    // The handler copies the file it receives to marker.part and then renames it to marker. A
    // reader polling with awaitFile therefore sees either no marker or the whole copy, never a
    // partial one.
    handler("hedgerow-marker", "cat \"$1\" > '" + marker.string() + ".part' && mv '" +
                                   marker.string() + ".part' '" + marker.string() + "'\n");
    // The user's mimeapps.list makes that handler the text/plain default, the type the .txt
    // document is expected to be detected as through the linked MIME database.
    writeFile(root / "config" / "mimeapps.list",
              "[Default Applications]\ntext/plain=hedgerow-marker.desktop\n");
    // The name holds a space and bytes outside ASCII, so path quoting and URI encoding are
    // exercised. The file's content is its own path, and the handler copies content, so a marker
    // equal to document.string() shows that this exact file reached it.
    document = root / "my notes \xe6\x97\xa5\xe6\x9c\xac.txt";
    writeFile(document, document.string());
    unassociated = root / "blob.hedgerow-unknown";
    // The explicit length 6 keeps the embedded zero byte, where a plain C string would end. Binary
    // content plus an unregistered extension gives a file with no default application.
    writeFile(unassociated, std::string("\x01\x02\x03\xff\x00\x7f", 6));
  }

  // Each variable passed to set gets back its value from before its first change, or is unset
  // again if it had none. remove_all takes an error_code, so cleanup cannot throw from a
  // destructor.
  ~PrivateDesktop() {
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
  // Copies are deleted because two objects would each restore the environment and delete the same
  // directory.
  PrivateDesktop(const PrivateDesktop&) = delete;
  PrivateDesktop& operator=(const PrivateDesktop&) = delete;

  // The original value is recorded only the first time a name is set. A test that changes PATH
  // after the constructor therefore still gets the value from before the desktop existed. A
  // nullopt value unsets the variable.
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
    // The script lives at the root and its desktop entry in XDG_DATA_HOME/applications, where the
    // id name.desktop from mimeapps.list is looked up. %f makes the launcher pass one local file
    // path as $1.
    const fs::path script = root / (name + ".sh");
    writeFile(script, "#!/bin/sh\n" + body, true);
    writeFile(
        root / "data" / "applications" / (name + ".desktop"),
        "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + script.string() + " %f\n");
  }

  fs::path root;
  fs::path marker;
  fs::path document;
  fs::path unassociated;
  // Maps each variable name to its value before the first change, with nullopt for one that was
  // unset.
  std::map<std::string, std::optional<std::string>> saved;
};

// Members are initialised in declaration order, so desktop exists before the three references are
// bound to its fields.
class XdgOpenerTest : public ::testing::Test {
 protected:
  PrivateDesktop desktop;
  const fs::path& root = desktop.root;
  const fs::path& marker = desktop.marker;
  const fs::path& document = desktop.document;
};

// Adapts the private desktop to what the OpenerContract suite asks for. It supplies an opener
// built with a 20 second grace, a text file the marker handler opens, and a binary file no
// application is registered for. It also supplies a path that is never created and the marker's
// content once it appears.
struct XdgOpenerWorld {
  std::unique_ptr<Opener> opener() { return std::make_unique<XdgOpener>(20s); }
  std::string documentWithApplication() { return desktop.document.string(); }
  std::string documentWithoutApplication() { return desktop.unassociated.string(); }
  std::string missingDocument() { return (desktop.root / "missing.txt").string(); }
  std::optional<std::string> openedText() { return awaitFile(desktop.marker); }
  PrivateDesktop desktop;
};

// Runs every OpenerContract test against XdgOpenerWorld under the Xdg prefix.
INSTANTIATE_TYPED_TEST_SUITE_P(Xdg, OpenerContract, XdgOpenerWorld);

TEST_F(XdgOpenerTest, AFileAddressOpensLikeItsPath) {
  XdgOpener opener(20s);
  // The file address must reach the same handler as a real local path for cat to read it, so the
  // marker holds the path text itself.
  EXPECT_EQ(opener.open(targetUri(document.string())), Outcome::done());
  EXPECT_EQ(awaitFile(marker), document.string());
}

TEST_F(XdgOpenerTest, TellsTheFailuresApart) {
  struct Case {
    const char* name;
    std::string target;
    Outcome::Kind kind;
  };
  // With BROWSER=false and no x-scheme-handler default, the web address has no application. A
  // missing file address and an empty target are plain failures. Each outcome must also carry a
  // non-empty reason.
  const std::vector<Case> cases = {
      {"web address without a browser", "https://kestrel.example.org/",
       Outcome::Kind::NoApplication},
      {"missing file address", targetUri((root / "gone.txt").string()), Outcome::Kind::Failed},
      {"nothing to open", "", Outcome::Kind::Failed},
  };
  XdgOpener opener(20s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome opened = opener.open(c.target);
    EXPECT_EQ(opened.kind(), c.kind);
    EXPECT_FALSE(opened.reason().empty());
  }
  // None of the cases may reach the marker handler.
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(XdgOpenerTest, FailingHandlerIsAFailure) {
  // Rewriting mimeapps.list makes a handler that exits with status 1 the text/plain default, and
  // that exit must surface as Failed rather than done.
  desktop.handler("hedgerow-broken", "exit 1\n");
  writeFile(root / "config" / "mimeapps.list",
            "[Default Applications]\ntext/plain=hedgerow-broken.desktop\n");
  XdgOpener opener(20s);
  const Outcome opened = opener.open(document.string());
  EXPECT_EQ(opened.kind(), Outcome::Kind::Failed);
  EXPECT_FALSE(opened.reason().empty());
}

TEST_F(XdgOpenerTest, NoOpenerInstalledMeansNoAssociation) {
  const fs::path empty = root / "empty-bin";
  fs::create_directories(empty);
  // With PATH naming an empty directory no opener program can be found, which must read as
  // NoApplication rather than Failed. The destructor restores PATH through saved.
  desktop.set("PATH", empty.string());
  XdgOpener opener(20s);
  EXPECT_EQ(opener.open(document.string()).kind(), Outcome::Kind::NoApplication);
}

TEST_F(XdgOpenerTest, ApplicationStillRunningAfterTheGraceCountsAsOpened) {
  desktop.handler("hedgerow-slow", "sleep 3\n");
  writeFile(root / "config" / "mimeapps.list",
            "[Default Applications]\ntext/plain=hedgerow-slow.desktop\n");
  // The handler sleeps 3 s, far longer than the 300 ms grace. open must still report done within
  // 2.5 s, so a handler still running when the grace ends counts as opened and is not waited for.
  XdgOpener opener(300ms);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(opener.open(document.string()), Outcome::done());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
}

TEST_F(XdgOpenerTest, ChooserGoesThroughThePortalWithoutWaiting) {
  const fs::path bin = root / "bin";
  // The stub writes its arguments to calls.tmp and renames it to calls, so awaitFile reads the
  // whole list at once.
  const fs::path calls = root / "gdbus-args";
  // Records its arguments one per line, then lingers like a slow bus.
  writeFile(bin / "gdbus",
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + calls.string() +
                ".tmp'\nmv '" + calls.string() + ".tmp' '" + calls.string() + "'\nsleep 3\n",
            true);
  // Prepending bin makes the stub win the lookup while every other program on the old PATH stays
  // reachable.
  desktop.set("PATH", bin.string() + ":" + std::getenv("PATH"));
  XdgOpener opener;
  const auto start = std::chrono::steady_clock::now();
  opener.offerChooser("/tmp/a dir/it's.txt");
  // Returning in under 1 s while the stub sleeps 3 s shows that offerChooser starts gdbus without
  // waiting for it to exit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  // The path becomes a file address with the space as %20 and the apostrophe as %27, then is
  // single-quoted as a GVariant string for gdbus. The empty '' is the portal's parent window
  // argument, and {'ask': <true>} asks for the chooser.
  EXPECT_EQ(awaitFile(calls),
            "call\n--session\n--dest\norg.freedesktop.portal.Desktop\n--object-path\n"
            "/org/freedesktop/portal/desktop\n--method\norg.freedesktop.portal.OpenURI.OpenURI\n"
            "''\n'file:///tmp/a%20dir/it%27s.txt'\n{'ask': <true>}\n");

  // Without gdbus there is no chooser to offer, and no error either.
  desktop.set("PATH", (root / "empty-bin").string());
  // empty-bin is never created in this test, so PATH now names a directory that does not exist;
  // the call must still return quietly.
  opener.offerChooser("https://kestrel.example.org/");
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
  // Streaming the target names the failing case in the message.
  for (const auto& [target, uri] : cases) EXPECT_EQ(targetUri(target), uri) << target;
}

}  // namespace
}  // namespace hedgerow
