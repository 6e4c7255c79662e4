// Opening documents and web pages on a freedesktop.org desktop: the default
// application comes from the xdg MIME associations, the opening from
// xdg-open, the application chooser from the desktop portal.
#pragma once

#include <chrono>
#include <string>

#include "platform/shell.h"

namespace hedgerow {

class XdgShell : public Shell {
 public:
  // openGrace bounds how long ShellExecuteA waits for xdg-open's answer.
  // Outside a desktop environment xdg-open runs the application in the
  // foreground; one still running at the end of the grace has opened the
  // target and counts as success.
  explicit XdgShell(std::chrono::milliseconds openGrace = std::chrono::milliseconds(1000));

  // Only the "Open" verb (or none) is known; any other gives SE_ERR_NOASSOC.
  // A file target (a path or a file:// address) that does not exist gives
  // SE_ERR_FNF. A target whose type (the file's MIME type, or
  // x-scheme-handler/<scheme> for an address) has no default application in
  // the xdg associations gives SE_ERR_NOASSOC without starting anything.
  // Otherwise xdg-open's exit status decides: 0 success (a value above 32),
  // 3 (no method or tool, also xdg-open itself missing) SE_ERR_NOASSOC,
  // 2 SE_ERR_FNF, anything else 5.
  std::intptr_t ShellExecuteA(const std::string& verb, const std::string& target,
                              const std::string& parameters, const std::string& directory,
                              int showCommand) override;
  // Asks the desktop portal (OpenURI with "ask") to let the user pick an
  // application for target, through gdbus when it is installed; otherwise
  // does nothing. Never waits for the answer.
  void showOpenWith(const std::string& target) override;

 private:
  std::chrono::milliseconds openGrace_;
};

// The address a target stands for: an address with a scheme as it is, a path
// as a file:// address with every byte outside [A-Za-z0-9/._~-] percent-encoded.
std::string targetUri(const std::string& target);

}  // namespace hedgerow
