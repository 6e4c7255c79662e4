#include "tray/shell_icon.h"

#include "tray/notify_record.h"

namespace hedgerow {

ShellIcon::ShellIcon(Ui& ui, NotifyIcon& shell) : shell_(shell), tmrMenu_(ui.createTimer()) {
  setTipField(data_, tip_);
  tmrMenu_->setInterval(kSingleClickDelayMs);
  tmrMenu_->setEnabled(false);
  tmrMenu_->onTimer = [this] { tmrMenu_Timer(); };
  shell_.onCallbackMessage = [this](std::uint32_t message) { onCallbackMessage(message); };
}

ShellIcon::~ShellIcon() {
  shell_.onCallbackMessage = nullptr;
  if (inTray_) SetTrayPresence(false);
}

void ShellIcon::setToolTipText(const std::string& text) {
  tip_ = text;
  setTipField(data_, tip_);
  modifyIfShown();
}

void ShellIcon::setIcon(ImageId icon) {
  data_.hIcon = icon;
  modifyIfShown();
}

void ShellIcon::setVisible(bool visible) {
  visible_ = visible;
  SetTrayPresence(visible);
}

void ShellIcon::modifyIfShown() {
  // Before the icon is added only the record changes; the add sends it whole.
  if (inTray_) shell_.Shell_NotifyIconA(NIM_MODIFY, data_);
}

void ShellIcon::SetTrayPresence(bool show) {
  if (show && !inTray_) {
    shell_.Shell_NotifyIconA(NIM_ADD, data_);
    // Even a failed add counts as shown: later changes go out as modifies.
    inTray_ = true;
  } else if (!show && inTray_) {
    shell_.Shell_NotifyIconA(NIM_DELETE, data_);
    inTray_ = false;
  }
}

void ShellIcon::ReadProperties(const PropertyBag& bag) {
  tip_ = std::get<std::string>(bag.ReadProperty("ToolTipText", std::string()));
  setTipField(data_, tip_);
  data_.hIcon = std::get<ImageId>(bag.ReadProperty("Icon", ImageId::None));
  visible_ = std::get<bool>(bag.ReadProperty("Visible", false));
  sysMenu_ = std::get<bool>(bag.ReadProperty("SysMenu", true));
  SetTrayPresence(visible_);
}

void ShellIcon::WriteProperties(PropertyBag& bag) const {
  bag.WriteProperty("ToolTipText", tip_, std::string());
  bag.WriteProperty("Icon", data_.hIcon, ImageId::None);
  bag.WriteProperty("Visible", visible_, false);
  bag.WriteProperty("SysMenu", sysMenu_, true);
}

void ShellIcon::ShowSysMenu() {
  shell_.showSystemMenu(shell_.GetCursorPos());
}

void ShellIcon::raise(const std::function<void(int)>& event, int button) {
  // The handler gets its own copy: what it does to the argument stays there.
  if (event) event(button);
}

void ShellIcon::onCallbackMessage(std::uint32_t mouseMessage) {
  switch (mouseMessage) {
    case WM_MOUSEMOVE:
      if (MouseMove) MouseMove();
      break;
    case WM_LBUTTONDOWN:
      raise(MouseDown, 1);
      break;
    case WM_LBUTTONUP:
      raise(MouseUp, 1);
      raise(Click, 1);
      // The first release of a double click starts the timer, the second
      // stops it before it fires: only a lone click becomes a SingleClick.
      tmrMenu_->setEnabled(!tmrMenu_->enabled());
      break;
    case WM_LBUTTONDBLCLK:
      raise(DblClick, 1);
      break;
    case WM_RBUTTONDOWN:
      raise(MouseDown, 2);
      break;
    case WM_RBUTTONUP:
      if (sysMenu_) {
        ShowSysMenu();
      } else {
        raise(MouseUp, 2);
        raise(Click, 2);
      }
      break;
    case WM_RBUTTONDBLCLK:
      raise(DblClick, 2);
      break;
    default:
      break;
  }
}

void ShellIcon::tmrMenu_Timer() {
  tmrMenu_->setEnabled(false);
  raise(SingleClick, 1);
}

}  // namespace hedgerow
