// The windowing system over USER32: forms, window timers, message boxes and
// the message loop. Everything runs on the thread that created the Win32Ui.
#pragma once

#include <memory>

#include "platform/ui.h"
#include "platform/win32/win32_api.h"

namespace hedgerow {

// A window timer (SetTimer on a hidden window). An interval of 0 or less
// keeps it from firing. Enabling it or setting its interval starts the wait
// afresh. The system does not fire window timers faster than every 10 ms.
class Win32Timer : public Timer {
 public:
  Win32Timer();
  ~Win32Timer() override;
  void setEnabled(bool enabled) override;
  bool enabled() const override { return enabled_; }
  void setInterval(int milliseconds) override;
  int interval() const override { return interval_; }

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void apply();

  UINT_PTR id_;
  bool enabled_ = false;
  int interval_ = 0;
};

class Win32Ui : public Ui {
 public:
  Win32Ui();
  std::unique_ptr<FormView> createForm(const FormSpec& layoutSpec) override;
  std::unique_ptr<Timer> createTimer() override;
  // MessageBoxA with MB_OK and the icon; its modal loop keeps timers firing.
  void messageBox(const std::string& text, const std::string& title, MessageIcon icon) override;
  // Dispatches every message already queued, then returns. A WM_QUIT found
  // there is put back for the main loop.
  void doEvents() override;
  // FindWindowA(NULL, title), then SetForegroundWindow; nothing when absent.
  void activateWindowByTitle(const std::string& title) override;

  // The program's message loop: runs until WM_QUIT and returns its exit code.
  // The forms get their dialog keys (Tab between inputs) here.
  static int runMessageLoop();
  // Dispatches one message as the loop does.
  static void dispatch(MSG& message);
};

}  // namespace hedgerow
