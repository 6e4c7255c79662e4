// One icon with a tip text in the notification area, turning the shell's
// mouse notifications into events. Everything runs on the user-interface
// thread: the shell's callbacks, tmrMenu and the property changes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/notify_icon.h"
#include "platform/ui.h"
#include "tray/property_bag.h"

namespace hedgerow {

// The mouse message numbers the shell reports over the icon.
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;

class ShellIcon {
 public:
  // How long tmrMenu waits for a second left release before SingleClick.
  static constexpr int kSingleClickDelayMs = 500;

  // Takes over shell's onCallbackMessage for the control's life; ui and shell
  // must outlive the control. Nothing is sent to the shell until Visible is
  // set (or loaded) true.
  ShellIcon(Ui& ui, NotifyIcon& shell);
  // Deletes the icon when it is in the tray.
  ~ShellIcon();
  ShellIcon(const ShellIcon&) = delete;
  ShellIcon& operator=(const ShellIcon&) = delete;

  // Keeps text as given (ToolTipText reads it back whole); the shell shows at
  // most 63 characters. Updates the shown icon in place.
  void setToolTipText(const std::string& text);
  const std::string& ToolTipText() const { return tip_; }
  // Setting ImageId::None is not supported. Updates the shown icon in place.
  void setIcon(ImageId icon);
  ImageId Icon() const { return data_.hIcon; }
  // The wish that the icon be shown: adds or deletes it, never twice.
  void setVisible(bool visible);
  bool Visible() const { return visible_; }
  // When true a right release pops up the host window's system menu instead
  // of raising MouseUp and Click.
  void setSysMenu(bool sysMenu) { sysMenu_ = sysMenu; }
  bool SysMenu() const { return sysMenu_; }
  // The icon has been added and not deleted since (also when adding failed).
  bool InTray() const { return inTray_; }
  const NotifyIconData& record() const { return data_; }

  // Creation from stored settings: reads the four properties (missing ones
  // take their defaults) and then shows the icon when Visible is true.
  void ReadProperties(const PropertyBag& bag);
  // Stores the four properties; values equal to their defaults are left out.
  void WriteProperties(PropertyBag& bag) const;

  // Pops up the host window's system menu at the mouse position. The menu
  // carries out the chosen entry itself.
  void ShowSysMenu();

  // Raised at once on the calling thread; the control goes on when the
  // handler returns. Button is 1 for the left, 2 for the right button.
  std::function<void()> MouseMove;
  std::function<void(int button)> MouseDown;
  std::function<void(int button)> MouseUp;
  std::function<void(int button)> DblClick;
  std::function<void(int button)> Click;
  std::function<void(int button)> SingleClick;

 private:
  void SetTrayPresence(bool show);
  void onCallbackMessage(std::uint32_t mouseMessage);
  void tmrMenu_Timer();
  void raise(const std::function<void(int)>& event, int button);
  void modifyIfShown();

  NotifyIcon& shell_;
  std::unique_ptr<Timer> tmrMenu_;
  NotifyIconData data_;
  std::string tip_;
  bool visible_ = false;
  bool inTray_ = false;
  bool sysMenu_ = true;
};

}  // namespace hedgerow
