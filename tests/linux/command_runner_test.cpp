/*
 * Runs real programs through runCommand and checks the outcome it reports: whether the command
 * finished within the limit, its exit code, and what it wrote. The first test covers a clean exit,
 * a nonzero exit, death by a signal, arguments passed with no shell, empty standard input and
 * programs that cannot start. The second test checks that the limit hands control back while the
 * command, or a child still holding its output open, keeps running.
 */
#include "platform/linux/command_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace hedgerow {
namespace {

using namespace std::chrono_literals;

TEST(CommandRunnerTest, ReportsHowTheCommandEnded) {
  struct Case {
    std::vector<std::string> argv;
    int exitCode;
    std::string output;
  };
  // A command killed by a signal is expected as 128 plus the signal number, so SIGTERM (15) gives
  // 143. printf's arguments come back verbatim, so nothing expanded $HOME or split at ";".
  const std::vector<Case> cases = {
      {{"true"}, 0, ""},
      {{"sh", "-c", "exit 7"}, 7, ""},
      {{"sh", "-c", "kill -TERM $$"}, 128 + 15, ""},
      {{"printf", "%s|%s", "two words", "$HOME;x"}, 0, "two words|$HOME;x"},
      {{"sh", "-c", "read line; echo \"[$line]\""}, 0, "[]\n"},  // stdin is empty
      {{"hedgerow-no-such-program"}, kCommandNotStarted, ""},
      {{"/nonexistent/dir/prog"}, kCommandNotStarted, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv[0]);
    const CommandOutcome r = runCommand(c.argv, 10s, true);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.output, c.output);
  }
}

TEST(CommandRunnerTest, GivesUpAtTheLimitWhileTheCommandRunsOn) {
  const auto start = std::chrono::steady_clock::now();
  const CommandOutcome r = runCommand({"sleep", "3"}, 200ms, false);
  EXPECT_FALSE(r.finished);
  // The 2s bound is well under the 3s sleep, so passing shows runCommand returned without waiting
  // for the command to exit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);

  // A command whose descendants keep standard output open must not hold the
  // caller past the limit either.
  const auto start2 = std::chrono::steady_clock::now();
  const CommandOutcome captured = runCommand({"sh", "-c", "echo early; sleep 3"}, 300ms, true);
  EXPECT_FALSE(captured.finished);
  // Output written before the limit is still returned although the command did not finish.
  EXPECT_EQ(captured.output, "early\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start2, 2s);
}

}  // namespace
}  // namespace hedgerow
