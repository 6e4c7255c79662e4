// The notification area over QSystemTrayIcon. Qt reports clicks rather than
// button messages; they are turned back into the mouse message numbers a real
// click gives, so the tray control decodes the same sequence everywhere.
#pragma once

#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "platform/notify_icon.h"

namespace hedgerow {

class QtNotifyIcon : public NotifyIcon {
 public:
  QtNotifyIcon();
  ~QtNotifyIcon() override;

  // Shows, updates or hides the icon with the record's icon and tip.
  bool Shell_NotifyIconA(std::uint32_t message, const NotifyIconData& data) override;
  bool available() const override;
  Point GetCursorPos() override;
  // Restore, Minimize and Close for the host window. X11 has no way to pop
  // up the window manager's own menu, so the window's commands stand in.
  void showSystemMenu(Point at) override;

  // The window the system menu acts on; Close there closes it normally.
  void setHostWindow(QWidget* window) { host_ = window; }

  // The mouse message numbers for one of Qt's activation reasons, in order.
  static std::vector<std::uint32_t> mouseMessagesFor(QSystemTrayIcon::ActivationReason reason);

  // For tests: the icon and the menu as they stand.
  const QSystemTrayIcon& trayIcon() const { return icon_; }
  QMenu& systemMenu() { return menu_; }
  // Delivers an activation as Qt would.
  void activate(QSystemTrayIcon::ActivationReason reason);

 private:
  void updateMenu();

  QSystemTrayIcon icon_;
  QMenu menu_;
  QAction* restore_;
  QAction* minimize_;
  QAction* close_;
  QPointer<QWidget> host_;
};

}  // namespace hedgerow
