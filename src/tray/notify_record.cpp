/*
 * Fills the tip field of a NotifyIconData and lays the record out as 88 bytes: six four-byte
 * fields, then the 64 tip bytes.
 */
#include "tray/notify_record.h"

#include <algorithm>

namespace hedgerow {

void setTipField(NotifyIconData& record, const std::string& text) {
  std::string field = text;
  field.push_back('\0');
  // Example: "Hi" becomes 'H', 'i', NUL and 61 spaces. A text of 70 characters is cut to its first
  // 64, and its NUL goes with the cut.
  field.resize(record.szTip.size(), ' ');
  std::copy(field.begin(), field.end(), record.szTip.begin());
}

std::array<std::uint8_t, kNotifyRecordSize> notifyRecordBytes(const NotifyIconData& record) {
  std::array<std::uint8_t, kNotifyRecordSize> bytes{};
  std::size_t at = 0;
  // Only the lowest four bytes are written, lowest first. A handle of 0x100000042 gives 42 00 00
  // 00.
  auto put32 = [&](std::uint64_t value) {
    for (int i = 0; i < 4; ++i) bytes[at++] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  put32(record.cbSize);
  put32(record.hWnd);
  put32(record.uID);
  put32(record.uFlags);
  put32(record.uCallbackMessage);
  put32(static_cast<std::uint32_t>(record.hIcon));
  for (char c : record.szTip) bytes[at++] = static_cast<std::uint8_t>(c);
  return bytes;
}

}  // namespace hedgerow
