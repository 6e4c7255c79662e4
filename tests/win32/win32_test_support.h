// Helpers for the tests of the Win32 binding under Wine.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/texts.h"
#include "platform/win32/win32_api.h"

namespace hedgerow {

// Runs queued messages until done() holds or the time is up; returns done().
inline bool pumpUntil(const std::function<bool()>& done, int milliseconds = 3000) {
  const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  while (!done()) {
    if (GetTickCount64() > until) return false;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    Sleep(2);
  }
  return true;
}

inline std::string textOf(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// The guard indicator's descriptions, one with a fix that names a path
// outside ASCII.
inline std::vector<std::string> guardDescriptions() {
  const std::string cannotClose = kGuardCannotCloseDescription;
  return {kGuardOffDescription, cannotClose + " Run Hedgerow as administrator.",
          cannotClose +
              " Start C:\\Programme\\Hedgerow \xe2\x80\x94 Z\xc3\xa4une\\hedgerow.exe elevated.",
          kGuardOnDescription};
}

}  // namespace hedgerow
