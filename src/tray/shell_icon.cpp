#include "tray/shell_icon.h"

namespace hedgerow {

// Minimal placeholder until the tray control lands: adds and removes the icon.
ShellIcon::ShellIcon(Ui& ui, NotifyIcon& shell) : shell_(shell), tmrMenu_(ui.createTimer()) {}

ShellIcon::~ShellIcon() {
  if (inTray_) SetTrayPresence(false);
}

void ShellIcon::setToolTipText(const std::string& text) {
  tip_ = text;
}
void ShellIcon::setIcon(ImageId icon) {
  data_.hIcon = icon;
}
void ShellIcon::setVisible(bool visible) {
  visible_ = visible;
  SetTrayPresence(visible);
}
void ShellIcon::ShowSysMenu() {}
void ShellIcon::SetTrayPresence(bool show) {
  if (show && !inTray_) {
    shell_.Shell_NotifyIconA(NIM_ADD, data_);
    inTray_ = true;
  } else if (!show && inTray_) {
    shell_.Shell_NotifyIconA(NIM_DELETE, data_);
    inTray_ = false;
  }
}
void ShellIcon::onCallbackMessage(std::uint32_t) {}

}  // namespace hedgerow
