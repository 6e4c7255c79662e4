// Opening documents and web pages on a freedesktop.org desktop: the default
// application comes from the xdg MIME associations, the opening from
// xdg-open, the application chooser from the desktop portal.
#pragma once

#include <chrono>
#include <string>

#include "platform/opener.h"

namespace hedgerow {

class XdgOpener : public Opener {
 public:
  // openGrace bounds how long open waits for xdg-open's answer. Outside a
  // desktop environment xdg-open runs the application in the foreground; one
  // still running at the end of the grace has opened the target: Done.
  explicit XdgOpener(std::chrono::milliseconds openGrace = std::chrono::milliseconds(1000));

  // A file target (a path or a file:// address) that does not exist or cannot
  // be read is Failed. A target whose type (the file's MIME type, or
  // x-scheme-handler/<scheme> for an address) has no default application in
  // the xdg associations is NoApplication, and nothing is started. Otherwise
  // xdg-open decides: it succeeds (Done), finds no method or is not installed
  // (NoApplication), or fails otherwise (Failed).
  Outcome open(const std::string& target) override;
  // Asks the desktop portal (OpenURI with "ask") to let the user pick an
  // application for target, through gdbus when it is installed; otherwise
  // does nothing.
  void offerChooser(const std::string& target) override;

 private:
  std::chrono::milliseconds openGrace_;
};

// The address a target stands for: an address with a scheme as it is, a path
// as a file:// address with every byte outside [A-Za-z0-9/._~-] percent-encoded.
std::string targetUri(const std::string& target);

}  // namespace hedgerow
