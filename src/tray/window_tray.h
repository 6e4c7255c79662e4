// The main window's life in the notification area: the icon from the
// window's creation on, minimising to the tray and back by a double click,
// and the window menu on a context click. Where no notification area exists,
// or the icon has been removed, the window is never hidden: nothing could
// bring it back. Runs on the user-interface thread.
#pragma once

#include <string>

#include "platform/tray_icon.h"
#include "platform/ui.h"

namespace hedgerow {

class WindowTray {
 public:
  // Shows the icon at once with the program icon and an empty tip, and takes
  // the icon's activations for its own life. icon, window and ui must
  // outlive it.
  WindowTray(TrayIcon& icon, Window& window, Ui& ui);
  // Removes the icon.
  ~WindowTray();
  WindowTray(const WindowTray&) = delete;
  WindowTray& operator=(const WindowTray&) = delete;

  // Updates the tip of a shown icon; an icon already removed stays away.
  void setTip(const std::string& tip);
  const std::string& tip() const { return tip_; }
  // Takes the icon away for good. A path that ends the process without
  // running destructors calls this first.
  void removeIcon();
  bool iconShown() const { return iconShown_; }

  // Whether hiding the window leaves the user a way back to it.
  bool canHideWindow() const;
  // The window's size state has changed: a minimised window leaves the
  // screen and the taskbar when it can come back from the tray.
  void onWindowResized();
  // Normal state, shown, and brought to the front by its title.
  void restoreWindow();

 private:
  void onActivated(TrayActivation activation);

  TrayIcon& icon_;
  Window& window_;
  Ui& ui_;
  std::string tip_;
  bool iconShown_ = false;
};

}  // namespace hedgerow
