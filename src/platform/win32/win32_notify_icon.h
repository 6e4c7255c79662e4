// The notification area over Shell_NotifyIconA. The shell's callback
// messages go to a hidden window of this object's own, whatever window the
// portable record names.
#pragma once

#include <cstdint>

#include "platform/notify_icon.h"
#include "platform/win32/win32_api.h"

namespace hedgerow {

class Win32NotifyIcon : public NotifyIcon {
 public:
  Win32NotifyIcon();
  // Removes an icon still shown, then the hidden window.
  ~Win32NotifyIcon() override;
  Win32NotifyIcon(const Win32NotifyIcon&) = delete;
  Win32NotifyIcon& operator=(const Win32NotifyIcon&) = delete;

  // Passes the record on in this platform's NOTIFYICONDATAA; returns the
  // shell's answer.
  bool Shell_NotifyIconA(std::uint32_t message, const NotifyIconData& data) override;
  bool available() const override { return true; }
  Point GetCursorPos() override;
  // The host window's own system menu at the point; the chosen command goes
  // to the host as WM_SYSCOMMAND, as if picked from its caption.
  void showSystemMenu(Point at) override;

  // The window whose system menu the icon offers.
  void setHostWindow(HWND window) { host_ = window; }
  // The hidden window the shell sends the callback messages to.
  HWND callbackWindow() const { return window_; }

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND window_;
  HWND host_ = nullptr;
  UINT callbackMessage_ = 0x0200;
  bool added_ = false;
  NOTIFYICONDATAA removal_{};  // names the icon to delete at destruction
};

}  // namespace hedgerow
