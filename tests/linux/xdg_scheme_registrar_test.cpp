/*
 * Tests XdgSchemeRegistrar, which writes a NoDisplay desktop entry for the qvdat link scheme and
 * makes it the user's default in mimeapps.list. TemporaryHome moves HOME, and optionally
 * XDG_DATA_HOME and XDG_CONFIG_HOME, into a temporary directory and restores them in its
 * destructor. Its environment() builds an env -i prefix so the installed xdg-mime and xdg-open see
 * only that home. desktopExecArgument and withQvdatDefault are checked on fixed strings, and
 * registerScheme on real files. xdgHandler reads back what xdg would launch, so the
 * SchemeRegistrarContract suite can compare it with the program registered.
 */
#include "platform/linux/xdg_scheme_registrar.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "contracts/scheme_registrar_contract.h"

namespace hedgerow {
namespace {

namespace fs = std::filesystem;

// A missing or unreadable file yields an empty string rather than an error, so a check on its
// content simply fails.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Creates parent directories, then writes text unchanged; the unnamed stream closes at the end of
// the statement.
void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Runs a shell command; its standard output, or nothing when it failed.
std::optional<std::string> run(const std::string& command) {
  // popen runs the command through /bin/sh, so callers build shell syntax. The whole output is
  // read in 512-byte chunks until fread returns 0.
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[512];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int status = ::pclose(pipe);
  // pclose returns the wait status. Death by a signal or any non-zero exit discards the output and
  // yields nullopt, so callers can test success by the optional alone.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

// A temporary HOME with the XDG variables of this process pointing into it
// (or unset, to use the defaults under HOME); restored afterwards.
class TemporaryHome {
 public:
  // Only variables that were set are saved, then all three are unset so an inherited value cannot
  // leak in, and HOME points at the new directory. With explicitXdgDirs false, the XDG homes stay
  // unset and code under test must fall back to .local/share and .config under HOME.
  explicit TemporaryHome(bool explicitXdgDirs) {
    std::string pattern = (fs::temp_directory_path() / "hedgerow-xdg-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    for (const char* name : kVariables) {
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
      ::unsetenv(name);
    }
    ::setenv("HOME", root_.c_str(), 1);
    if (explicitXdgDirs) {
      ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    }
  }
  // Unsetting all three first and then restoring only the saved ones leaves a variable that was
  // unset before the test unset again.
  ~TemporaryHome() {
    for (const char* name : kVariables) ::unsetenv(name);
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    std::error_code error;
    fs::remove_all(root_, error);
  }
  const fs::path& root() const { return root_; }
  // Uses the XDG base-directory default, HOME/.local/share, when XDG_DATA_HOME is unset, so tests
  // find the entry whichever way the home was built.
  fs::path dataHome() const {
    const char* value = std::getenv("XDG_DATA_HOME");
    return value ? fs::path(value) : root_ / ".local/share";
  }
  fs::path configHome() const {
    const char* value = std::getenv("XDG_CONFIG_HOME");
    return value ? fs::path(value) : root_ / ".config";
  }
  // "env -i" with only this home's variables, for the xdg tools: a generic
  // desktop, a display name so xdg-open looks for scheme handlers, and no
  // browser to fall back on.
  std::string environment() const {
    // env -i empties the environment, so the xdg tools see only the variables named here. HOME and
    // the XDG homes are single-quoted for the shell that run uses.
    std::string env = "env -i PATH=/usr/bin:/bin HOME='" + root_.string() +
                      "' XDG_CURRENT_DESKTOP=X-Generic DISPLAY=:4242 BROWSER=false";
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      if (const char* value = std::getenv(name))
        env += std::string(" ") + name + "='" + value + "'";
    }
    return env;
  }

 private:
  // The three variables this class saves, clears and restores.
  static constexpr const char* kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
  fs::path root_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

// A plain path is kept and a space forces double quotes. % is doubled because the desktop entry
// format reserves it for field codes. For back\slash, quoting turns the one backslash into two,
// then the string escape doubles each, leaving four inside the quotes.
TEST(XdgSchemeRegistrarTest, ExecArgumentQuoting) {
  struct Case {
    const char* argument;
    const char* written;
  };
  const Case cases[] = {
      {"/opt/hedgerow/hedgerow", "/opt/hedgerow/hedgerow"},
      {"/opt/my tools/hedgerow", "\"/opt/my tools/hedgerow\""},
      {"/opt/100%/hedgerow", "/opt/100%%/hedgerow"},
      // Inside quotes \ " ` $ get a backslash; then every \ is doubled as
      // the file's string escape.
      {"/opt/a$b/\"x\"", "\"/opt/a\\\\$b/\\\\\"x\\\\\"\""},
      {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
  };
  for (const auto& c : cases) EXPECT_EQ(desktopExecArgument(c.argument), c.written) << c.argument;
}

TEST(XdgSchemeRegistrarTest, MimeappsListKeepsEverythingElse) {
  struct Case {
    const char* before;
    const char* after;
  };
  // An empty file gains a Default Applications section, and another section is kept and set off by
  // a blank line. The key goes after the last entry of an existing section, or right after its
  // header when it has none. An existing qvdat entry, even with spaces around = and a trailing
  // semicolon, is replaced where it stands, and a missing final newline is added.
  const Case cases[] = {
      {"", "[Default Applications]\nx-scheme-handler/qvdat=hedgerow-qvdat.desktop\n"},
      {"[Added Associations]\ntext/html=firefox.desktop;\n",
       "[Added Associations]\ntext/html=firefox.desktop;\n\n"
       "[Default Applications]\nx-scheme-handler/qvdat=hedgerow-qvdat.desktop\n"},
      {"[Default Applications]\ntext/html=firefox.desktop\n\n[Added Associations]\na/b=c;\n",
       "[Default Applications]\ntext/html=firefox.desktop\n"
       "x-scheme-handler/qvdat=hedgerow-qvdat.desktop\n\n[Added Associations]\na/b=c;\n"},
      {"[Default Applications]\nx-scheme-handler/qvdat = other.desktop;\ntext/html=f.desktop",
       "[Default Applications]\nx-scheme-handler/qvdat=hedgerow-qvdat.desktop\n"
       "text/html=f.desktop\n"},
      // The same key in another section is not ours to change.
      {"[Added Associations]\nx-scheme-handler/qvdat=other.desktop;\n[Default Applications]\n",
       "[Added Associations]\nx-scheme-handler/qvdat=other.desktop;\n[Default Applications]\n"
       "x-scheme-handler/qvdat=hedgerow-qvdat.desktop\n"},
      {"# mine\n[Default Applications]\n# keep\n",
       "# mine\n[Default Applications]\nx-scheme-handler/qvdat=hedgerow-qvdat.desktop\n# keep\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    const std::string after = withQvdatDefault(c.before, "hedgerow-qvdat.desktop");
    EXPECT_EQ(after, c.after);
    // Running the result through again must change nothing, so a second start leaves the list as
    // the first one wrote it.
    EXPECT_EQ(withQvdatDefault(after, "hedgerow-qvdat.desktop"), after);
  }
}

TEST(XdgSchemeRegistrarTest, EveryStartWritesTheEntryAndTheDefault) {
  // Both layouts are covered: XDG homes unset so the defaults under HOME apply, and XDG homes set
  // explicitly under the temporary root.
  for (bool explicitXdgDirs : {false, true}) {
    SCOPED_TRACE(explicitXdgDirs);
    TemporaryHome home(explicitXdgDirs);
    const fs::path mimeapps = home.configHome() / "mimeapps.list";
    // An existing default for another type must survive the registration untouched.
    writeText(mimeapps, "[Default Applications]\ntext/html=firefox.desktop\n");

    // registerScheme takes the program's directory and file name. The Exec line below joins them
    // with a slash and adds %u, so the link arrives as one URL argument.
    EXPECT_EQ(XdgSchemeRegistrar().registerScheme("/opt/hedgerow", "hedgerow"), Outcome::done());
    const fs::path entry = home.dataHome() / "applications/hedgerow-qvdat.desktop";
    const std::string text = readText(entry);
    EXPECT_NE(text.find("\nExec=/opt/hedgerow/hedgerow %u\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nMimeType=x-scheme-handler/qvdat;\n"), std::string::npos);
    // NoDisplay=true keeps the entry out of application menus while it still serves as the scheme
    // handler.
    EXPECT_NE(text.find("\nNoDisplay=true\n"), std::string::npos);
    EXPECT_EQ(readText(mimeapps),
              "[Default Applications]\ntext/html=firefox.desktop\n"
              "x-scheme-handler/qvdat=hedgerow-qvdat.desktop\n");

    // The real xdg-mime, run in the confined environment, must report the new entry as the
    // scheme's default, which proves the files are written in a form the tool reads.
    const auto answer = run(home.environment() + " xdg-mime query default x-scheme-handler/qvdat");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, "hedgerow-qvdat.desktop\n");

    // A start from elsewhere moves the entry; an unchanged one is not rewritten.
    XdgSchemeRegistrar().registerScheme("/srv/other place", "hedgerow");
    // The directory with a space now needs the quoted form that desktopExecArgument produces.
    EXPECT_NE(readText(entry).find("\nExec=\"/srv/other place/hedgerow\" %u\n"), std::string::npos);
    struct stat before {};
    ASSERT_EQ(::stat(entry.c_str(), &before), 0);
    XdgSchemeRegistrar().registerScheme("/srv/other place", "hedgerow");
    struct stat after {};
    ASSERT_EQ(::stat(entry.c_str(), &after), 0);
    // An unchanged inode shows the entry was not replaced by a newly written file when its content
    // already matched.
    EXPECT_EQ(before.st_ino, after.st_ino);
    // No temporary file is left behind.
    int files = 0;
    // Exactly one file in applications means any temporary file used while writing the entry is
    // gone.
    for ([[maybe_unused]] const auto& f : fs::directory_iterator(entry.parent_path())) ++files;
    EXPECT_EQ(files, 1);
  }
}

TEST(XdgSchemeRegistrarTest, FailuresNameTheFileAndTheReason) {
  TemporaryHome home(true);
  // The config home is a file, so nothing can be written under it.
  writeText(home.root() / "config", "not a directory");
  // XDG_CONFIG_HOME points at root/config, which is now a regular file.
  const Outcome blocked = XdgSchemeRegistrar().registerScheme("/opt/hedgerow", "hedgerow");
  EXPECT_EQ(blocked.kind(), Outcome::Kind::Failed);
  // The reason must name both the offending path and the system's message for ENOTDIR.
  EXPECT_NE(blocked.reason().find((home.root() / "config").string()), std::string::npos)
      << blocked.reason();
  EXPECT_NE(blocked.reason().find("Not a directory"), std::string::npos) << blocked.reason();

  // A list that cannot be read is left alone rather than lose its entries.
  fs::remove(home.root() / "config");
  // The blocking file is gone, so a real config directory holds the list for the unreadable case.
  writeText(home.root() / "config" / "mimeapps.list", "[Default Applications]\n");
  fs::permissions(home.root() / "config" / "mimeapps.list", fs::perms::none);
  // The superuser can read a file with no permission bits, so this part runs only when the process
  // really cannot read the list.
  if (::access((home.root() / "config" / "mimeapps.list").c_str(), R_OK) != 0) {
    const Outcome unread = XdgSchemeRegistrar().registerScheme("/opt/hedgerow", "hedgerow");
    EXPECT_EQ(unread.kind(), Outcome::Kind::Failed);
    EXPECT_NE(unread.reason().find("mimeapps.list"), std::string::npos) << unread.reason();
  }

  ::unsetenv("HOME");
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("XDG_CONFIG_HOME");
  // With HOME and both XDG homes unset just above, no location is left to write to, so the call
  // must report Failed. The destructor restores the variables.
  EXPECT_EQ(XdgSchemeRegistrar().registerScheme("/opt/hedgerow", "hedgerow").kind(),
            Outcome::Kind::Failed);
}

// The program xdg would start for a qvdat link: the default for the scheme
// and the program its desktop entry runs, unquoted as the desktop entry
// format says.
std::optional<std::string> xdgHandler(const TemporaryHome& home) {
  // The default must be exactly kQvdatDesktopId followed by the tool's newline. Any other answer,
  // or a failed run, means there is no handler to report.
  const auto answer = run(home.environment() + " xdg-mime query default x-scheme-handler/qvdat");
  if (!answer || *answer != std::string(kQvdatDesktopId) + "\n") return std::nullopt;
  const std::string entry = readText(home.dataHome() / "applications" / kQvdatDesktopId);
  const auto at = entry.find("\nExec=");
  if (at == std::string::npos) return std::nullopt;
  // Skipping 6 characters passes over "\nExec=", and the value ends at the next newline after it.
  std::string value = entry.substr(at + 6, entry.find('\n', at + 1) - at - 6);
  // Only an Exec ending in the %u field code is accepted; cutting its three characters leaves the
  // program argument alone.
  if (!value.ends_with(" %u")) return std::nullopt;
  value.resize(value.size() - 3);
  // The string escapes first, then the quoting of one argument.
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    // \s, \n, \t and \r become their characters, and any other escaped character, such as a
    // backslash or quote, is kept as itself; %% collapses to one %.
    if (c == '\\' && i + 1 < value.size()) {
      c = value[++i];
      if (c == 's') c = ' ';
      if (c == 'n') c = '\n';
      if (c == 't') c = '\t';
      if (c == 'r') c = '\r';
    } else if (c == '%' && i + 1 < value.size() && value[i + 1] == '%') {
      ++i;
    }
    unescaped += c;
  }
  // An unquoted argument needs nothing more. For Exec="/srv/other place/hedgerow" %u, cutting "
  // %u" leaves no string escapes, and the loop below drops the quotes to give /srv/other
  // place/hedgerow.
  if (!unescaped.starts_with('"')) return unescaped;
  std::string program;
  // The loop runs from the second to the next-to-last character, dropping the surrounding quotes,
  // and a backslash makes the following character literal.
  for (std::size_t i = 1; i + 1 < unescaped.size(); ++i) {
    if (unescaped[i] == '\\') ++i;
    program += unescaped[i];
  }
  return program;
}

// Adapts a default-layout TemporaryHome to SchemeRegistrarContract. Programs live in folders under
// the home's programs directory, and handler() reports what xdg would launch. breakRegistration
// turns .config, the default config home here, into a regular file and reports that it could.
struct XdgSchemeRegistrarWorld {
  std::unique_ptr<SchemeRegistrar> registrar() { return std::make_unique<XdgSchemeRegistrar>(); }
  std::string programDirectory(const std::string& folder) {
    return (home.root() / "programs" / folder).string();
  }
  std::string programFile(const std::string& directory, const std::string& name) {
    return directory + "/" + name;
  }
  std::optional<std::string> handler() { return xdgHandler(home); }
  bool breakRegistration() {
    writeText(home.root() / ".config", "not a directory");
    return true;
  }
  TemporaryHome home{false};
};

INSTANTIATE_TYPED_TEST_SUITE_P(Xdg, SchemeRegistrarContract, XdgSchemeRegistrarWorld);

TEST(XdgSchemeRegistrarTest, XdgOpenStartsTheRegisteredProgramWithTheLink) {
  if (!run("command -v xdg-open")) GTEST_SKIP() << "xdg-open is not installed";
  TemporaryHome home(false);
  const fs::path bin = home.root() / "bin";
  const fs::path got = home.root() / "got";
  // The handler writes its argument count and then each argument on its own line. It writes
  // through a .part file renamed into place, so the poll below never reads half a file.
  writeText(bin / "qvdat-handler", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + got.string() +
                                       ".part'\nmv '" + got.string() + ".part' '" + got.string() +
                                       "'\n");
  // owner_all replaces the mode with owner read, write and execute, enough for the launcher to run
  // the script.
  fs::permissions(bin / "qvdat-handler", fs::perms::owner_all);
  // Registers directory bin and file qvdat-handler, so the Exec line names bin/qvdat-handler with
  // %u.
  XdgSchemeRegistrar().registerScheme(bin.string(), "qvdat-handler");

  const std::string link = "qvdat:Evil%20Corporation@1.2.3.0:1.2.3.255";
  // run yields nullopt on a non-zero exit, so this asserts that xdg-open itself succeeded; its
  // output is thrown away.
  ASSERT_TRUE(run(home.environment() + " xdg-open '" + link + "' >/dev/null 2>&1"));
  // xdg-open may hand the program over and return before it has run.
  for (int i = 0; i < 100 && !fs::exists(got); ++i) {
    // Up to 100 polls 50 ms apart, about five seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The expected text requires exactly one argument: the link byte for byte, with its %20 still
  // encoded.
  EXPECT_EQ(readText(got), "1\n" + link + "\n");
}

}  // namespace
}  // namespace hedgerow
