// Running helper programs (xdg-open, xdg-mime, gdbus) without a shell and
// without ever blocking the caller for longer than it asks.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace hedgerow {

// Exit code reported when the program could not be found or started.
inline constexpr int kCommandNotStarted = 127;

struct CommandOutcome {
  bool finished = false;  // the command ended within the limit
  // Its exit status when finished; 128 + the signal number when a signal
  // ended it; kCommandNotStarted when it could not be started.
  int exitCode = -1;
  std::string output;  // what it wrote to its standard output, when captured
};

// The full path of program (a name looked up in PATH, or a path with a
// slash), or an empty text when there is no such executable.
std::string findProgram(const std::string& program);

// Runs argv (argv[0] found with findProgram; no shell) with its standard
// input from /dev/null in a session of its own, and waits at most limit for
// it to end. The command runs under a short-lived watcher that the system
// reaps, so a command still running at the limit goes on unattended and
// leaves no zombie behind. Standard error is the caller's; standard output
// is captured when asked, otherwise discarded.
CommandOutcome runCommand(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                          bool captureOutput);

// Starts argv as runCommand does and returns at once.
void startDetached(const std::vector<std::string>& argv);

}  // namespace hedgerow
