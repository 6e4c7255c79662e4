// The running program on Linux.
#pragma once

#include <string>

#include "platform/process.h"

namespace hedgerow {

class LinuxProcess : public Process {
 public:
  // arguments: the program's argv after argv[0], joined with blanks.
  explicit LinuxProcess(std::string arguments);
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
