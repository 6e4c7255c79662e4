// One icon with a tip in the notification area ("tray"), and the host
// window's menu that the icon offers. Everything here runs on the
// user-interface thread, activations included.
#pragma once

#include <functional>
#include <string>

#include "platform/controls.h"

namespace hedgerow {

// What the user did to the icon. A double click arrives as Click, then
// DoubleClick; other buttons and pointer moves are not reported.
enum class TrayActivation { Click, DoubleClick, Context };

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;

  // False where no notification area exists now: an icon shown there cannot
  // be seen or clicked. Has no side effect.
  virtual bool available() const = 0;
  // Adds the icon, or updates the one already added in place: never two.
  // The system may show only the start of a long tip. An icon the system
  // refuses is not reported: nothing in the program could act on it, and a
  // later show adds it again where the system allows.
  virtual void show(ImageId image, const std::string& tip) = 0;
  // Removes the icon; does nothing when it is not shown.
  virtual void hide() = 0;
  // Pops up the host window's own menu (Restore, Minimise, Close) at the
  // pointer. The chosen entry acts on the window as if picked from its
  // caption; Close closes it the normal way.
  virtual void showWindowMenu() = 0;

  // Raised at once for every activation; may be empty.
  std::function<void(TrayActivation)> onActivated;
};

}  // namespace hedgerow
