#include "platform/win32/win32_notify_icon.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/win32_images.h"
#include "platform/win32/win32_message_window.h"

namespace hedgerow {

Win32NotifyIcon::Win32NotifyIcon()
    : window_(createMessageWindow("HedgerowNotifyIcon", windowProc, this)) {}

Win32NotifyIcon::~Win32NotifyIcon() {
  if (added_) ::Shell_NotifyIconA(NIM_DELETE, &removal_);
  DestroyWindow(window_);
}

bool Win32NotifyIcon::Shell_NotifyIconA(std::uint32_t message, const NotifyIconData& data) {
  NOTIFYICONDATAA record{};
  record.cbSize = sizeof record;
  record.hWnd = window_;
  record.uID = data.uID;
  record.uFlags = data.uFlags;
  record.uCallbackMessage = data.uCallbackMessage;
  record.hIcon = iconFor(data.hIcon, GetSystemMetrics(SM_CXSMICON));
  // A tip that fills the field has no NUL; the shell shows 63 characters then.
  const auto end = std::find(data.szTip.begin(), data.szTip.end() - 1, '\0');
  std::copy(data.szTip.begin(), end, record.szTip);
  callbackMessage_ = data.uCallbackMessage;
  const bool done = ::Shell_NotifyIconA(message, &record) != FALSE;
  if (message == NIM_ADD || message == NIM_MODIFY) {
    added_ = true;
    removal_ = record;
  } else if (message == NIM_DELETE) {
    added_ = false;
  }
  return done;
}

Point Win32NotifyIcon::GetCursorPos() {
  POINT at{};
  ::GetCursorPos(&at);
  return Point{at.x, at.y};
}

void Win32NotifyIcon::showSystemMenu(Point at) {
  if (!host_) return;
  HMENU menu = GetSystemMenu(host_, FALSE);
  // Without the foreground the menu would not close when the user clicks
  // elsewhere.
  SetForegroundWindow(host_);
  const BOOL command = TrackPopupMenu(menu, 0x0200 | TPM_RETURNCMD, at.x, at.y, 0, host_, nullptr);
  if (command != 0) PostMessageA(host_, WM_SYSCOMMAND, static_cast<WPARAM>(command), 0);
  // Lets the menu's own window finish before the next one opens.
  PostMessageA(host_, WM_NULL, 0, 0);
}

LRESULT CALLBACK Win32NotifyIcon::windowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  auto* self = reinterpret_cast<Win32NotifyIcon*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self && message == self->callbackMessage_) {
    // The low word carries the mouse message that happened over the icon.
    const auto mouseMessage = static_cast<std::uint32_t>(LOWORD(lParam));
    if (auto handler = self->onCallbackMessage) handler(mouseMessage);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace hedgerow
