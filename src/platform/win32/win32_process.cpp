#include "platform/win32/win32_process.h"

#include <cstdio>
#include <vector>

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_wide_text.h"

namespace hedgerow {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// The program's path as UTF-8, from the wide call, so a folder whose name
// the code page cannot hold still gives paths the files binding can open.
//
// GetModuleFileNameW cuts long paths short without saying so other than by
// filling the buffer; grow until the path fits.
std::string moduleFileName() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size() || buffer.size() >= 32768) {
      return utf8FromWide(std::wstring_view(buffer.data(), length));
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string argumentsAfterProgramPath(std::string_view commandLine) {
  std::size_t at = 0;
  if (!commandLine.empty() && commandLine.front() == '"') {
    const std::size_t closing = commandLine.find('"', 1);
    at = closing == std::string_view::npos ? commandLine.size() : closing + 1;
  } else {
    while (at < commandLine.size() && !isBlank(commandLine[at])) ++at;
  }
  while (at < commandLine.size() && isBlank(commandLine[at])) ++at;
  return std::string(commandLine.substr(at));
}

std::string programArgument(std::string_view commandLine) {
  const std::string arguments = argumentsAfterProgramPath(commandLine);
  if (arguments.empty()) return arguments;
  // A stand-in program path in front, so that the system's rules for the
  // first word cannot touch the argument.
  const std::wstring splittable = L"hedgerow " + wideFromUtf8(arguments);
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(splittable.c_str(), &count);
  if (!words) return arguments;
  std::string argument = count == 2 ? utf8FromWide(words[1]) : arguments;
  LocalFree(words);
  return argument;
}

Win32Process::Win32Process() : Win32Process(utf8FromWide(GetCommandLineW())) {}

Win32Process::Win32Process(std::string_view commandLine)
    : argument_(programArgument(commandLine)), path_(moduleFileName()) {
  const std::size_t slash = path_.find_last_of("\\/");
  directory_ = slash == std::string::npos ? std::string() : path_.substr(0, slash);
  name_ = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  const std::size_t dot = name_.rfind('.');
  if (dot != std::string::npos && dot > 0) name_.erase(dot);
}

std::string Win32Process::pathInDataDirectory(const std::string& fileName) const {
  return directory_ + "\\" + fileName;
}

void Win32Process::raisePriority() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
}

void Win32Process::endProcess(int exitCode) {
  std::fflush(nullptr);
  ExitProcess(static_cast<UINT>(exitCode));
}

}  // namespace hedgerow
