// The running program in memory: endProcess throws ProcessEnded instead of
// ending, so a test can see that start-up did not return.
#pragma once

#include <string>
#include <vector>

#include "platform/process.h"

namespace hedgerow::fakes {

struct ProcessEnded {
  int exitCode;
};

class FakeProcess : public Process {
 public:
  std::string commandLine() const override { return commandLine_; }
  std::string programDirectory() const override { return directory; }
  std::string programName() const override { return name; }
  std::string programPath() const override { return directory + "/" + name; }
  std::string pathInDataDirectory(const std::string& fileName) const override {
    return (dataDirectory.empty() ? directory : dataDirectory) + "/" + fileName;
  }
  std::vector<std::string> startNotes() const override { return notes; }
  void raisePriority() override { ++priorityRaises; }
  [[noreturn]] void endProcess(int exitCode) override { throw ProcessEnded{exitCode}; }

  std::string commandLine_;
  std::string directory = "/opt/hedgerow";
  std::string name = "hedgerow";
  // Empty: the files are beside the program.
  std::string dataDirectory;
  std::vector<std::string> notes;
  int priorityRaises = 0;
};

}  // namespace hedgerow::fakes
