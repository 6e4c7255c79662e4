// The running program on Windows.
#pragma once

#include <string>
#include <string_view>

#include "platform/process.h"

namespace hedgerow {

// The text after the program path of a Windows command line: the path ends
// at the closing quote when it starts with one, else at the first blank or
// tab; the blanks and tabs after it are skipped, the rest is kept as given.
std::string argumentsAfterProgramPath(std::string_view commandLine);

class Win32Process : public Process {
 public:
  // Reads the command line and the program file's path once.
  Win32Process();
  std::string commandLine() const override { return arguments_; }
  std::string programDirectory() const override { return directory_; }
  std::string programName() const override { return name_; }
  std::string programPath() const override { return path_; }
  std::string pathInProgramDirectory(const std::string& fileName) const override;
  void raisePriority() override;
  [[noreturn]] void endProcess(int exitCode) override;

 private:
  std::string arguments_;
  std::string path_;
  std::string directory_;
  std::string name_;
};

}  // namespace hedgerow
