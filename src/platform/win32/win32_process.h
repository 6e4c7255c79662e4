// The running program on Windows. Every text it hands out is UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace hedgerow {

// The text after the program path of a Windows command line: the path ends
// at the closing quote when it starts with one, else at the first blank or
// tab; the blanks and tabs after it are skipped, the rest is kept as given.
std::string argumentsAfterProgramPath(std::string_view commandLine);

// The program's argument as Windows splits the text after the program path:
// when it is one argument, that argument (a browser that quotes a link with
// blanks gets its quotes taken off); when it is several or none, the text as
// given, so the blanks inside an unquoted link survive.
std::string programArgument(std::string_view commandLine);

class Win32Process : public Process {
 public:
  // Reads the program file's path and the process's own command line.
  Win32Process();
  // The same with a command line of the caller's (UTF-8).
  explicit Win32Process(std::string_view commandLine);
  std::string commandLine() const override { return argument_; }
  std::string programDirectory() const override { return directory_; }
  std::string programName() const override { return name_; }
  std::string programPath() const override { return path_; }
  // The files live beside the program.
  std::string pathInDataDirectory(const std::string& fileName) const override;
  std::vector<std::string> startNotes() const override { return {}; }
  void raisePriority() override;
  [[noreturn]] void endProcess(int exitCode) override;

 private:
  std::string argument_;
  std::string path_;
  std::string directory_;
  std::string name_;
};

}  // namespace hedgerow
