// The running program: its command line, where it lives, its priority, and
// how it ends.
#pragma once

#include <string>
#include <vector>

namespace hedgerow {

class Process {
 public:
  virtual ~Process() = default;
  // The command line after the program's own path, as one text.
  virtual std::string commandLine() const = 0;
  // Absolute directory that holds the program file, without a trailing separator.
  virtual std::string programDirectory() const = 0;
  // The program file's name without directory, and on Windows without its
  // extension ("hedgerow"); a Linux name keeps any dot it has.
  virtual std::string programName() const = 0;
  // Absolute path of the program file.
  virtual std::string programPath() const = 0;
  // Joins the directory of the program's files (the block list, the settings,
  // the HTML export) and a file name with the platform's separator. That is
  // the program directory, except on a system where an installed program
  // keeps them elsewhere (Linux: $XDG_DATA_HOME/hedgerow).
  virtual std::string pathInDataDirectory(const std::string& fileName) const = 0;
  // Lines for the status pane about how the program was started: where its
  // files are when that is not beside it, what it gave up. Often none.
  virtual std::vector<std::string> startNotes() const = 0;
  // Raises the process and its thread to high priority; failures are ignored.
  virtual void raisePriority() = 0;
  // Ends the process at once: no further handler runs, nothing is saved.
  [[noreturn]] virtual void endProcess(int exitCode) = 0;
};

}  // namespace hedgerow
