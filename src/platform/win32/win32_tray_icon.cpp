/*
 * Drives one notification icon. The constructor creates a hidden window and fills the constant
 * part of the record; show and hide add, modify or delete that record with the shell. The shell's
 * callback messages arrive in windowProc, which passes the mouse message to onMouseMessage; that
 * turns clicks into activations for onActivated.
 */
#include "platform/win32/win32_tray_icon.h"

#include <algorithm>

#include "platform/win32/win32_images.h"
#include "platform/win32/win32_message_window.h"

namespace hedgerow {

Win32TrayIcon::Win32TrayIcon()
    : window_(createMessageWindow("HedgerowTrayIcon", windowProc, this)) {
  // The shell identifies the icon by hWnd and uID, so these stay fixed for the object's life. The
  // flags make every add or modify carry the callback message, icon and tip.
  record_.cbSize = sizeof record_;
  record_.hWnd = window_;
  record_.uID = 1;
  record_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  record_.uCallbackMessage = kCallbackMessage;
}

Win32TrayIcon::~Win32TrayIcon() {
  // Removed first, while the window that identifies the icon still exists.
  hide();
  DestroyWindow(window_);
}

void Win32TrayIcon::show(ImageId image, const std::string& tip) {
  record_.hIcon = iconFor(image, GetSystemMetrics(SM_CXSMICON));
  // The smallest limit wins, and the record's own size minus one always leaves a NUL. Example: a
  // 100-character tip keeps 63 characters.
  const std::size_t length = std::min({tip.size(), kTipLimit, sizeof record_.szTip - 1});
  // Clearing the whole field keeps no tail of a longer earlier tip.
  std::fill(std::begin(record_.szTip), std::end(record_.szTip), '\0');
  std::copy_n(tip.begin(), length, record_.szTip);
  if (shown_ && Shell_NotifyIconA(NIM_MODIFY, &record_)) return;
  // Not added yet, or the shell has lost it (a restarted taskbar): add anew.
  // A refused add is not retried until the next change.
  Shell_NotifyIconA(NIM_ADD, &record_);
  shown_ = true;
}

void Win32TrayIcon::hide() {
  if (!shown_) return;
  Shell_NotifyIconA(NIM_DELETE, &record_);
  shown_ = false;
}

void Win32TrayIcon::showWindowMenu() {
  if (!host_) return;
  POINT at{};
  GetCursorPos(&at);
  HMENU menu = GetSystemMenu(host_, FALSE);
  // Without the foreground the menu would not close when the user clicks
  // elsewhere.
  SetForegroundWindow(host_);
  // With TPM_RETURNCMD the chosen item's id comes back as the result instead of being posted; 0
  // means the menu was dismissed.
  const BOOL command = TrackPopupMenu(menu, 0x0200 | TPM_RETURNCMD, at.x, at.y, 0, host_, nullptr);
  if (command != 0) PostMessageA(host_, WM_SYSCOMMAND, static_cast<WPARAM>(command), 0);
  // Lets the menu's own window finish before the next one opens.
  PostMessageA(host_, WM_NULL, 0, 0);
}

void Win32TrayIcon::raise(TrayActivation activation) {
  // The handler is copied first, so it may reassign onActivated while it runs.
  if (auto handler = onActivated) handler(activation);
}

void Win32TrayIcon::onMouseMessage(UINT mouseMessage) {
  switch (mouseMessage) {
    case WM_LBUTTONDOWN:
      // A fresh press clears any leftover double-click state.
      releaseEndsDoubleClick_ = false;
      break;
    case WM_LBUTTONUP:
      // A double click arrives as down, up, double-click, up. The first up raises Click, and the
      // last up only clears the flag, so the user sees Click then DoubleClick.
      if (releaseEndsDoubleClick_) {
        releaseEndsDoubleClick_ = false;
      } else {
        raise(TrayActivation::Click);
      }
      break;
    case WM_LBUTTONDBLCLK:
      releaseEndsDoubleClick_ = true;
      raise(TrayActivation::DoubleClick);
      break;
    case WM_RBUTTONUP:
      raise(TrayActivation::Context);
      break;
    default:
      break;
  }
}

LRESULT CALLBACK Win32TrayIcon::windowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  // Until the window's user data holds the object, every message goes to the default procedure.
  auto* self = reinterpret_cast<Win32TrayIcon*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self && message == kCallbackMessage) {
    self->onMouseMessage(LOWORD(lParam));
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace hedgerow
