/*
 * Hands targets to the Windows shell: ShellExecuteA forwards to the system call, and showOpenWith
 * starts rundll32 with the Open With command line from openWithCommandLine.
 */
#include "platform/win32/win32_shell.h"

#include <vector>

#include "platform/win32/win32_api.h"

namespace hedgerow {

std::string openWithCommandLine(const std::string& target) {
  // A target with blanks reaches rundll32 split, since nothing quotes it here.
  return "rundll32.exe shell32.dll,OpenAs_RunDLL " + target;
}

std::intptr_t Win32Shell::ShellExecuteA(const std::string& verb, const std::string& target,
                                        const std::string& parameters, const std::string& directory,
                                        int showCommand) {
  const HINSTANCE result =
      ::ShellExecuteA(GetDesktopWindow(), verb.c_str(), target.c_str(),
                      parameters.empty() ? nullptr : parameters.c_str(),
                      directory.empty() ? nullptr : directory.c_str(), showCommand);
  // The HINSTANCE is handed back as a number for the caller to judge.
  return reinterpret_cast<std::intptr_t>(result);
}

void Win32Shell::showOpenWith(const std::string& target) {
  // CreateProcessA may write into the command line, so it gets its own copy.
  const std::string command = openWithCommandLine(target);
  std::vector<char> commandLine(command.begin(), command.end());
  commandLine.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // Without this flag the system ignores wShowWindow.
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(hedgerow::SW_SHOWNORMAL);
  PROCESS_INFORMATION started{};
  if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &started)) {
    // Nothing waits on the started program, so both handles are closed at once; a failed start is
    // not reported.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
  }
}

}  // namespace hedgerow
