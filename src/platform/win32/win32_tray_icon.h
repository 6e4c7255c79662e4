// The notification area over Shell_NotifyIconA. The shell's callback
// messages go to a hidden window of this object's own; the mouse messages
// they carry are decoded here into activations.
#pragma once

#include <cstddef>
#include <string>

#include "platform/tray_icon.h"
#include "platform/win32/win32_api.h"

namespace hedgerow {

class Win32TrayIcon : public TrayIcon {
 public:
  // The message the shell sends to callbackWindow() for every mouse action
  // over the icon; the low word of its lParam is the mouse message.
  static constexpr UINT kCallbackMessage = WM_APP + 1;
  // The shell shows at most this many characters of a tip.
  static constexpr std::size_t kTipLimit = 63;

  Win32TrayIcon();
  // Removes an icon still shown, then the hidden window.
  ~Win32TrayIcon() override;
  Win32TrayIcon(const Win32TrayIcon&) = delete;
  Win32TrayIcon& operator=(const Win32TrayIcon&) = delete;

  // A notification area is always there: without a taskbar the shell keeps
  // the icons in a window of its own.
  bool available() const override { return true; }
  // The tip is cut to kTipLimit characters.
  void show(ImageId image, const std::string& tip) override;
  void hide() override;
  // The host window's own system menu; the chosen command goes to the host
  // as WM_SYSCOMMAND, as if picked from its caption.
  void showWindowMenu() override;

  // The window whose system menu the icon offers.
  void setHostWindow(HWND window) { host_ = window; }
  // The hidden window the shell sends the callback messages to.
  HWND callbackWindow() const { return window_; }

  // For tests: whether the icon has been handed to the shell and not taken
  // back, and the tip it was last handed.
  bool shown() const { return shown_; }
  std::string shownTip() const { return record_.szTip; }

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void onMouseMessage(UINT mouseMessage);
  void raise(TrayActivation activation);

  HWND window_;
  HWND host_ = nullptr;
  bool shown_ = false;
  // The shell follows a double click with one more button release.
  bool releaseEndsDoubleClick_ = false;
  NOTIFYICONDATAA record_{};
};

}  // namespace hedgerow
