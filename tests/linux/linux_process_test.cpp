#include "platform/linux/linux_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "contracts/process_contract.h"

namespace hedgerow {
namespace {

// main hands the binding argv after the program, joined with blanks.
struct LinuxProcessWorld {
  std::unique_ptr<Process> startedWith(const std::string& link) {
    return std::make_unique<LinuxProcess>(link);
  }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Linux, ProcessContract, LinuxProcessWorld);

TEST(LinuxProcess, KnowsWhereTheProgramLives) {
  LinuxProcess process("qvdat:Home@10.0.0.1");
  EXPECT_EQ(process.commandLine(), "qvdat:Home@10.0.0.1");
  EXPECT_EQ(process.programName(), "hedgerow_linux_tests");
  EXPECT_EQ(process.programPath(), process.programDirectory() + "/hedgerow_linux_tests");
  EXPECT_EQ(process.pathInProgramDirectory("Guarding.P2P"),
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
  std::string pattern = (std::filesystem::temp_directory_path() / "hedgerow-name-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path directory = pattern;
  const std::filesystem::path copy = directory / "hedgerow-2.0.1";
  std::filesystem::copy_file("/proc/self/exe", copy);
  const pid_t child = fork();
  if (child == 0) {
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, 1);
    execl(copy.c_str(), copy.c_str(),
          "--gtest_filter=LinuxProcess.DirectoryAndNameGiveTheProgramPath",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  std::filesystem::remove_all(directory);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Runs raisePriority in a child so the test runner keeps its own priority;
// returns the child's nice value afterwards (or 100 when it could not tell).
int niceAfterRaise() {
  const pid_t child = fork();
  if (child == 0) {
    LinuxProcess("").raisePriority();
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
  if (geteuid() == 0) {
    EXPECT_LT(nice, 0);
  } else {
    EXPECT_NE(nice, 100);  // refused quietly: the child still ran to the end
  }
}

}  // namespace
}  // namespace hedgerow
