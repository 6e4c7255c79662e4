// Opening documents and web pages on Windows through the shell.
#pragma once

#include <string>

#include "platform/opener.h"

namespace hedgerow {

// "rundll32.exe shell32.dll,OpenAs_RunDLL " followed by the target as given,
// unquoted: the command line that shows the system's Open With dialog.
std::string openWithCommandLine(const std::string& target);

class Win32Opener : public Opener {
 public:
  // ShellExecuteW with the verb "open" on the desktop window, normal window
  // shown; the UTF-8 target is handed over in UTF-16. A missing association
  // (SE_ERR_NOASSOC) is NoApplication; every other failure is Failed with the
  // system's words for it.
  Outcome open(const std::string& target) override;
  // Starts openWithCommandLine(target) with a normal window; does not wait,
  // and a failure to start it has nothing the user could act on.
  void offerChooser(const std::string& target) override;
};

}  // namespace hedgerow
