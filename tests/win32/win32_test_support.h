// Helpers for the tests of the Win32 binding under Wine.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/texts.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_wide_text.h"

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

// A path the ANSI code page cannot hold, as a message may name it.
inline constexpr const char* kPathOutsideCodePage =
    "C:\\Programme\\Hedgerow \xe2\x80\x94 "
    "\xd0\x97\xd0\xb0\xd1\x89\xd0\xb8\xd1\x82\xd0\xb0\\hedgerow.exe";

// Unicode text of a window, as UTF-8.
inline std::string wideTextOf(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return utf8FromWide(text);
}

// The guard indicator's descriptions, one with a fix that names a path
// outside the code page.
inline std::vector<std::string> guardDescriptions() {
  const std::string cannotClose = kGuardCannotCloseDescription;
  return {kGuardOffDescription, cannotClose + " Run Hedgerow as administrator.",
          cannotClose + " Start " + kPathOutsideCodePage + " elevated.", kGuardOnDescription};
}

}  // namespace hedgerow
