/*
 * Turns a Windows error code into the system's own message text through FormatMessageA, strips the
 * trailing full stop and line break, and falls back to "error <code>" when no text comes back.
 */
#include "platform/win32/win32_error_text.h"

#include "platform/win32/win32_api.h"

namespace hedgerow {

std::string systemErrorText(unsigned long code) {
  char* buffer = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
  std::string text = length && buffer ? std::string(buffer, length) : std::string();
  if (buffer) LocalFree(buffer);
  // The texts end in ".\r\n"; callers put them inside their own sentences.
  while (!text.empty() &&
         (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  // Reached when FormatMessageA returned nothing, or returned only the characters trimmed above.
  if (text.empty()) text = "error " + std::to_string(code);
  return text;
}

}  // namespace hedgerow
