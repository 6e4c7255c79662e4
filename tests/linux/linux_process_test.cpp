/*
 * Tests the Linux process binding: how LinuxProcess reports its command line, program name, path
 * and directories, raises its priority, and chooses and creates its data directory. The shared
 * ProcessContract suite also runs against it through LinuxProcessWorld. Where the answer depends
 * on the binary's own file name or folder, a test copies this test binary into a temporary folder,
 * runs the copy filtered to one test, and checks its exit status, with the copy's stdout sent to
 * /dev/null. Priority changes and dropped privileges are made in forked children so that the
 * runner keeps its own.
 */
#include "platform/linux/linux_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "contracts/process_contract.h"

namespace hedgerow {
namespace {

// main hands the binding argv after the program, joined with blanks.
struct LinuxProcessWorld {
  std::unique_ptr<Process> startedWith(const std::string& link) {
    // The link text is passed as the whole command line.
    return std::make_unique<LinuxProcess>(link);
  }
};

// Runs every test of the typed ProcessContract suite against LinuxProcess, under the prefix Linux.
INSTANTIATE_TYPED_TEST_SUITE_P(Linux, ProcessContract, LinuxProcessWorld);

TEST(LinuxProcess, KnowsWhereTheProgramLives) {
  LinuxProcess process("qvdat:Home@10.0.0.1");
  // The command line comes back exactly as given.
  EXPECT_EQ(process.commandLine(), "qvdat:Home@10.0.0.1");
  EXPECT_EQ(process.programName(), "hedgerow_linux_tests");
  EXPECT_EQ(process.programPath(), process.programDirectory() + "/hedgerow_linux_tests");
  // The build folder is writable, so the data file sits beside the program.
  EXPECT_EQ(process.pathInDataDirectory("Guarding.P2P"),
            process.programDirectory() + "/Guarding.P2P");
}

TEST(LinuxProcess, DirectoryAndNameGiveTheProgramPath) {
  LinuxProcess process("");
  EXPECT_EQ(process.programDirectory() + "/" + process.programName(), process.programPath());
}

// The link handler is registered as directory/name, so a dotted file name
// must come back whole. A copy of this binary under such a name runs the test
// above.
TEST(LinuxProcess, ADottedFileNameIsKeptWhole) {
  // mkdtemp replaces the XXXXXX in place, so the string's own buffer is passed.
  std::string pattern = (std::filesystem::temp_directory_path() / "hedgerow-name-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path directory = pattern;
  const std::filesystem::path copy = directory / "hedgerow-2.0.1";
  // A copy of the running test binary, under a name with dots in it.
  std::filesystem::copy_file("/proc/self/exe", copy);
  const pid_t child = fork();
  if (child == 0) {
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, 1);
    // Only the directory and name test runs in the copy; it fails if the name comes back cut short
    // at a dot.
    execl(copy.c_str(), copy.c_str(),
          "--gtest_filter=LinuxProcess.DirectoryAndNameGiveTheProgramPath",
          static_cast<char*>(nullptr));
    // execl returns only on failure.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Removed before the assertions, since a failing ASSERT would leave the test before cleanup.
  std::filesystem::remove_all(directory);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Runs raisePriority in a child so the test runner keeps its own priority;
// returns the child's nice value afterwards (or 100 when it could not tell).
int niceAfterRaise() {
  // The child raises its priority and reports its nice value as nice + 50, so that negative values
  // fit in an exit status: nice -5 leaves as 45 and comes back as -5.
  const pid_t child = fork();
  if (child == 0) {
    LinuxProcess("").raisePriority();
    // getpriority can legitimately return -1, so errno is cleared first and checked afterwards.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    _exit(errno ? 100 : nice + 50);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) - 50 : 100;
}

TEST(LinuxProcess, RaisesPriorityWhereAllowedAndIgnoresRefusal) {
  const int nice = niceAfterRaise();
  // Only root is expected to reach a negative nice value; otherwise the test only checks that the
  // child ran to the end.
  if (geteuid() == 0) {
    EXPECT_LT(nice, 0);
  } else {
    EXPECT_NE(nice, 100);  // refused quietly: the child still ran to the end
  }
}

TEST(LinuxProcess, FilesLiveBesideAWritableUninstalledProgramAndUnderXdgDataHomeOtherwise) {
  struct Case {
    bool installed;
    bool writable;
    const char* xdgDataHome;
    const char* directory;
    const char* because;
  };
  // Only an uninstalled program in a writable folder keeps its files beside itself, with no note.
  // In every other case the files go to XDG_DATA_HOME/hedgerow when that is absolute, or else
  // under the home's .local/share, and the note says where and why.
  const Case cases[] = {
      {false, true, "/x/data", "/opt/build", nullptr},
      {false, false, "/x/data", "/x/data/hedgerow", "its own folder /opt/build cannot be written"},
      {true, true, "/x/data", "/x/data/hedgerow", "Hedgerow is installed"},
      {true, false, "", "/home/u/.local/share/hedgerow", "Hedgerow is installed"},
      // A relative value is ignored, as if unset.
      {true, false, "data", "/home/u/.local/share/hedgerow", "Hedgerow is installed"},
  };
  for (const Case& c : cases) {
    const DataDirectoryChoice choice =
        chooseDataDirectory("/opt/build", c.installed, c.writable, c.xdgDataHome, "/home/u");
    EXPECT_EQ(choice.directory, c.directory);
    if (c.because) {
      EXPECT_NE(choice.note.find(std::string("kept in ") + c.directory), std::string::npos)
          << choice.note;
      EXPECT_NE(choice.note.find(c.because), std::string::npos) << choice.note;
    } else {
      EXPECT_EQ(choice.note, "");
    }
  }
}

TEST(LinuxProcess, PreparingTheDataDirectoryCreatesItForTheOwnerOnly) {
  std::string pattern = (std::filesystem::temp_directory_path() / "hedgerow-data-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string folder = pattern;
  // Not writable, so the files move to XDG_DATA_HOME.
  const std::string program = folder + "/locked/hedgerow_linux_tests";
  // The copy's folder is made read-only below an outer folder anyone may enter, so the
  // unprivileged child can still reach it.
  std::filesystem::create_directories(folder + "/locked");
  std::filesystem::copy_file("/proc/self/exe", program);
  ::chmod(folder.c_str(), 0777);
  ::chmod((folder + "/locked").c_str(), 0555);
  const pid_t child = fork();
  if (child == 0) {
    // Root may write a 0555 folder anyway, so a root runner drops its user first; exit code 3
    // means that failed.
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    ::setenv("XDG_DATA_HOME", (folder + "/data/share").c_str(), 1);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, 1);
    execl(program.c_str(), program.c_str(), "--gtest_filter=LinuxProcess.CreatesItsDataDirectory",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Write access is given back so that remove_all can delete the copy inside.
  std::filesystem::permissions(folder + "/locked", std::filesystem::perms::owner_all);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  struct stat made {};
  EXPECT_EQ(::stat((folder + "/data/share/hedgerow").c_str(), &made), 0);
  // The directory was created for its owner only.
  EXPECT_EQ(made.st_mode & 0777, 0700u);
  std::filesystem::remove_all(folder);
}

// Run by the test above in a copy of this binary whose folder cannot be written.
TEST(LinuxProcess, CreatesItsDataDirectory) {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // Runs only when started by the test above: XDG_DATA_HOME set and the program's folder not
  // writable.
  if (!dataHome || ::access(LinuxProcess("").programDirectory().c_str(), W_OK) == 0) {
    GTEST_SKIP() << "run by PreparingTheDataDirectoryCreatesItForTheOwnerOnly";
  }
  LinuxProcess process("");
  EXPECT_EQ(process.dataDirectory(), std::string(dataHome) + "/hedgerow");
  process.prepareDataDirectory();
  // Exactly one start note, the one explaining that the program's folder cannot be written.
  ASSERT_EQ(process.startNotes().size(), 1u);
  EXPECT_NE(process.startNotes()[0].find("cannot be written"), std::string::npos);
  EXPECT_EQ(process.pathInDataDirectory("Guarding.P2P"), process.dataDirectory() + "/Guarding.P2P");
}

}  // namespace
}  // namespace hedgerow
