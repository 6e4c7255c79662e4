// Opening documents and web pages on Windows through the shell.
#pragma once

#include <string>

#include "platform/shell.h"

namespace hedgerow {

// "rundll32.exe shell32.dll,OpenAs_RunDLL " followed by the target as given,
// unquoted: the command line that shows the system's Open With dialog.
std::string openWithCommandLine(const std::string& target);

class Win32Shell : public Shell {
 public:
  // ShellExecuteA on the desktop window; empty parameters and directory are
  // passed as NULL.
  std::intptr_t ShellExecuteA(const std::string& verb, const std::string& target,
                              const std::string& parameters, const std::string& directory,
                              int showCommand) override;
  // Starts openWithCommandLine(target) with a normal window; does not wait.
  void showOpenWith(const std::string& target) override;
};

}  // namespace hedgerow
