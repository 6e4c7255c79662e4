// The notification area over QSystemTrayIcon. Qt reports activations rather
// than button messages; they are passed on as they come.
#pragma once

#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>
#include <optional>

#include "platform/tray_icon.h"

namespace hedgerow {

class QtTrayIcon : public TrayIcon {
 public:
  QtTrayIcon();
  ~QtTrayIcon() override;
  QtTrayIcon(const QtTrayIcon&) = delete;
  QtTrayIcon& operator=(const QtTrayIcon&) = delete;

  bool available() const override;
  // The tip is kept whole: Qt's tray has no length limit of its own.
  void show(ImageId image, const std::string& tip) override;
  void hide() override;
  // Restore, Minimize and Close for the host window. X11 has no way to pop
  // up the window manager's own menu, so the window's commands stand in.
  void showWindowMenu() override;

  // The window the menu acts on; Close there closes it normally.
  void setHostWindow(QWidget* window) { host_ = window; }

  // The activation Qt's reason stands for; nothing for the middle button.
  static std::optional<TrayActivation> activationFor(QSystemTrayIcon::ActivationReason reason);

  // For tests: the icon and the menu as they stand.
  QSystemTrayIcon& trayIcon() { return icon_; }
  QMenu& windowMenu() { return menu_; }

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
