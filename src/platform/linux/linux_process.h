// The running program on Linux.
#pragma once

#include <string>
#include <vector>

#include "platform/process.h"

namespace hedgerow {

// Where the program's files live, and the status pane's line about it.
struct DataDirectoryChoice {
  std::string directory;
  std::string note;  // empty when the files are beside the program
};

// An installed program (its close helper in the installed place) keeps its
// files in $XDG_DATA_HOME/hedgerow (xdgDataHome when it is an absolute path,
// else home/.local/share): nothing is ever written into the install prefix.
// Otherwise (a build tree, a copied folder) they stay beside the program
// while that folder is writable, and move to the same place when it is not.
DataDirectoryChoice chooseDataDirectory(const std::string& programDirectory, bool installed,
                                        bool writable, const std::string& xdgDataHome,
                                        const std::string& home);

class LinuxProcess : public Process {
 public:
  // arguments: the program's argv after argv[0], joined with blanks.
  explicit LinuxProcess(std::string arguments);
  std::string commandLine() const override { return arguments_; }
  std::string programDirectory() const override { return directory_; }
  std::string programName() const override { return name_; }
  std::string programPath() const override { return path_; }
  // The directory chooseDataDirectory picks for this program and user.
  std::string dataDirectory() const { return dataDirectory_; }
  std::string pathInDataDirectory(const std::string& fileName) const override;
  std::vector<std::string> startNotes() const override { return notes_; }
  // Creates the data directory (mode 0700) when it is not the program's own;
  // a failure becomes a start note (and the block list's open then says so).
  void prepareDataDirectory();
  void addStartNote(std::string note);
  void raisePriority() override;
  [[noreturn]] void endProcess(int exitCode) override;

 private:
  std::string arguments_;
  std::string path_;
  std::string directory_;
  std::string name_;
  std::string dataDirectory_;
  std::vector<std::string> notes_;
};

}  // namespace hedgerow
