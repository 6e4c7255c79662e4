/*
 * Hands documents and pages to the Windows shell. open converts the UTF-8 target to UTF-16, calls
 * ShellExecuteW and turns its small-integer failures into text. offerChooser starts the Open With
 * dialog as a separate process and returns without waiting for it.
 */
#include "platform/win32/win32_opener.h"

#include <cstdint>

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_error_text.h"
#include "platform/win32/win32_wide_text.h"

namespace hedgerow {
namespace {

// ShellExecute's answers of 32 and below: most are system error codes, a few
// are its own.
std::string shellFailureText(std::intptr_t code) {
  // Codes with an SE_ERR meaning of their own get fixed text; every other code is read as a system
  // error code.
  switch (code) {
    case 0:
      return "The system is out of memory or resources";
    case SE_ERR_SHARE:
      return "A sharing violation occurred";
    case SE_ERR_ASSOCINCOMPLETE:
      return "The file name association is incomplete or invalid";
    case SE_ERR_DDETIMEOUT:
      return "The DDE transaction timed out";
    case SE_ERR_DDEFAIL:
      return "The DDE transaction failed";
    case SE_ERR_DDEBUSY:
      return "Other DDE transactions were being processed";
    case SE_ERR_DLLNOTFOUND:
      return "The specified DLL was not found";
    default:
      return systemErrorText(static_cast<unsigned long>(code));
  }
}

}  // namespace

std::string openWithCommandLine(const std::string& target) {
  return "rundll32.exe shell32.dll,OpenAs_RunDLL " + target;
}

Outcome Win32Opener::open(const std::string& target) {
  const std::wstring wideTarget = wideFromUtf8(target);
  const auto result = reinterpret_cast<std::intptr_t>(ShellExecuteW(
      GetDesktopWindow(), L"open", wideTarget.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW returns an HINSTANCE that only means something when compared with 32: any value
  // above it is success.
  if (result > 32) return Outcome::done();
  if (result == SE_ERR_NOASSOC) return Outcome::noApplication(shellFailureText(result));
  return Outcome::failed(shellFailureText(result));
}

void Win32Opener::offerChooser(const std::string& target) {
  // CreateProcessW may write into the command line, so it gets its own copy.
  std::wstring commandLine = wideFromUtf8(openWithCommandLine(target));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION started{};
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &started)) {
    // Both handles are closed at once because nothing waits on the child, which keeps running on
    // its own.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
  }
}

}  // namespace hedgerow
