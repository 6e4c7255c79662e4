#include "platform/linux/linux_process.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace hedgerow {
namespace {

TEST(LinuxProcess, KnowsWhereTheProgramLives) {
  LinuxProcess process("qvdat:Home@10.0.0.1");
  EXPECT_EQ(process.commandLine(), "qvdat:Home@10.0.0.1");
  EXPECT_EQ(process.programName(), "hedgerow_linux_tests");
  EXPECT_EQ(process.programPath(), process.programDirectory() + "/hedgerow_linux_tests");
  EXPECT_EQ(process.pathInProgramDirectory("Guarding.P2P"),
            process.programDirectory() + "/Guarding.P2P");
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
