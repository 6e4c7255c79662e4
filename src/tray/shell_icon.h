// One icon with a tip text in the notification area, turning the shell's
// mouse notifications into events. Runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/notify_icon.h"
#include "platform/ui.h"

namespace hedgerow {

class ShellIcon {
 public:
  ShellIcon(Ui& ui, NotifyIcon& shell);
  // Removes the icon when it is shown.
  ~ShellIcon();
  ShellIcon(const ShellIcon&) = delete;
  ShellIcon& operator=(const ShellIcon&) = delete;

  void setToolTipText(const std::string& text);
  const std::string& ToolTipText() const { return tip_; }
  void setIcon(ImageId icon);
  ImageId Icon() const { return data_.hIcon; }
  // The wish that the icon be shown; adds or deletes it.
  void setVisible(bool visible);
  bool Visible() const { return visible_; }
  void setSysMenu(bool sysMenu) { sysMenu_ = sysMenu; }
  bool SysMenu() const { return sysMenu_; }
  // The icon has been added and not deleted since.
  bool InTray() const { return inTray_; }
  const NotifyIconData& record() const { return data_; }

  // Pops up the host window's system menu at the mouse position.
  void ShowSysMenu();

  std::function<void()> MouseMove;
  std::function<void(int button)> MouseDown;
  std::function<void(int button)> MouseUp;
  std::function<void(int button)> DblClick;
  std::function<void(int button)> Click;
  std::function<void(int button)> SingleClick;

 private:
  void SetTrayPresence(bool show);
  void onCallbackMessage(std::uint32_t mouseMessage);

  NotifyIcon& shell_;
  std::unique_ptr<Timer> tmrMenu_;
  NotifyIconData data_;
  std::string tip_;
  bool visible_ = false;
  bool inTray_ = false;
  bool sysMenu_ = true;
};

}  // namespace hedgerow
