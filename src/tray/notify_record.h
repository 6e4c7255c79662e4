// The notify record as the shell takes it: tip field filling and the 88 bytes
// of its single-byte-character form.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/notify_icon.h"

namespace hedgerow {

inline constexpr std::size_t kNotifyRecordSize = 88;

// Fills szTip with text and one NUL, the whole cut to 64 characters and padded
// with spaces. A text of 64 characters or more therefore has no NUL.
void setTipField(NotifyIconData& record, const std::string& text);

// The record laid out as the shell reads it: six 32-bit little-endian fields
// (cbSize, hWnd, uID, uFlags, uCallbackMessage, hIcon) and the 64 tip bytes.
// Handles wider than 32 bits keep their low 32 bits.
std::array<std::uint8_t, kNotifyRecordSize> notifyRecordBytes(const NotifyIconData& record);

}  // namespace hedgerow
