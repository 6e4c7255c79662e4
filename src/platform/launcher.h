// modMisc: the program's one way of opening a document or web page outside
// itself. Runs on the user-interface thread.
#pragma once

#include <string>

#include "platform/shell.h"
#include "platform/ui.h"

namespace hedgerow {

// The text shown when no application is associated with a target.
inline constexpr const char* kNoDefaultApplication = "Couldn't load the default application";

// Opens target (a full file path or a web address, passed as it is) in its
// default application. When none is associated, tells the user in a message
// box and, once it is closed, offers the system's application chooser for the
// target. Any other failure shows nothing. Never waits for the application.
void OpenDocument(Shell& shell, Ui& ui, const std::string& target);

// The general call behind OpenDocument; only OpenDocument calls it.
void ExecuteShellVerb(Shell& shell, Ui& ui, const std::string& verb, const std::string& target,
                      const std::string& parameters, const std::string& directory, int showCommand);

}  // namespace hedgerow
