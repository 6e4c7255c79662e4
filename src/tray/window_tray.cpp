/*
 * Keeps the main window and its notification-area icon in step. The constructor shows the icon and
 * sends its activations to onActivated, where a double click restores the window and a context
 * click opens the window menu. A minimised window is hidden only while canHideWindow holds.
 * iconShown_ is the state these methods share, and it keeps a removed icon from coming back
 * through setTip.
 */
#include "tray/window_tray.h"

namespace hedgerow {

WindowTray::WindowTray(TrayIcon& icon, Window& window, Ui& ui)
    : icon_(icon), window_(window), ui_(ui) {
  icon_.onActivated = [this](TrayActivation activation) { onActivated(activation); };
  icon_.show(ImageId::Icon, tip_);
  iconShown_ = true;
}

WindowTray::~WindowTray() {
  // Detached before the icon is removed, because the handler holds this pointer and must not
  // outlive the object.
  icon_.onActivated = nullptr;
  removeIcon();
}

void WindowTray::setTip(const std::string& tip) {
  tip_ = tip;
  if (iconShown_) icon_.show(ImageId::Icon, tip_);
}

void WindowTray::removeIcon() {
  if (!iconShown_) return;
  icon_.hide();
  iconShown_ = false;
}

bool WindowTray::canHideWindow() const {
  return iconShown_ && icon_.available();
}

void WindowTray::onWindowResized() {
  if (window_.windowState() == WindowState::Minimized && canHideWindow()) window_.hide();
}

void WindowTray::restoreWindow() {
  window_.setWindowState(WindowState::Normal);
  window_.show();
  ui_.activateWindowByTitle(window_.caption());
}

void WindowTray::onActivated(TrayActivation activation) {
  switch (activation) {
    case TrayActivation::DoubleClick:
      restoreWindow();
      break;
    case TrayActivation::Context:
      icon_.showWindowMenu();
      break;
    case TrayActivation::Click:
      // A lone click does nothing: the first half of a double click must not
      // act before the second arrives.
      break;
  }
}

}  // namespace hedgerow
