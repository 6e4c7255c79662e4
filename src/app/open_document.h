// The program's one way of opening a document or web page outside itself.
// Runs on the user-interface thread.
#pragma once

#include <string>

#include "platform/opener.h"
#include "platform/ui.h"

namespace hedgerow {

// The text shown when no application is associated with a target.
inline constexpr const char* kNoDefaultApplication = "Couldn't load the default application";

// Opens target (a full file path or a web address, passed as it is) in its
// default application. When none is associated, says so in a message box and,
// once it is closed, offers the system's application chooser. Any other
// failure is shown with its reason. Never waits for the application.
void openDocument(Opener& opener, Ui& ui, const std::string& target);

}  // namespace hedgerow
