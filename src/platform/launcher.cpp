#include "platform/launcher.h"

namespace hedgerow {
namespace {

constexpr const char* kApplicationTitle = "Hedgerow";

}  // namespace

void OpenDocument(Shell& shell, Ui& ui, const std::string& target) {
  ExecuteShellVerb(shell, ui, "Open", target, "", "", SW_SHOWNORMAL);
}

void ExecuteShellVerb(Shell& shell, Ui& ui, const std::string& verb, const std::string& target,
                      const std::string& parameters, const std::string& directory,
                      int showCommand) {
  const std::intptr_t result =
      shell.ShellExecuteA(verb, target, parameters, directory, showCommand);
  // Only a missing association is worth the user's attention: the chooser can
  // mend it. Other failures (a vanished file, a broken handler) are left quiet.
  if (result != SE_ERR_NOASSOC) return;
  ui.messageBox(kNoDefaultApplication, kApplicationTitle, MessageIcon::None);
  shell.showOpenWith(target);
}

}  // namespace hedgerow
