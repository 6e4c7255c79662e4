// The notification area ("tray") as the tray icon control uses it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/controls.h"

namespace hedgerow {

constexpr std::uint32_t NIM_ADD = 0;
constexpr std::uint32_t NIM_MODIFY = 1;
constexpr std::uint32_t NIM_DELETE = 2;
constexpr std::uint32_t NIF_MESSAGE = 1;
constexpr std::uint32_t NIF_ICON = 2;
constexpr std::uint32_t NIF_TIP = 4;

// The notify record in its single-byte-character form.
struct NotifyIconData {
  std::uint32_t cbSize = 88;
  std::uintptr_t hWnd = 0;
  std::uint32_t uID = 1;
  std::uint32_t uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  std::uint32_t uCallbackMessage = 0x0200;
  ImageId hIcon = ImageId::None;
  std::array<char, 64> szTip{};
};

struct Point {
  int x = 0;
  int y = 0;
};

class NotifyIcon {
 public:
  virtual ~NotifyIcon() = default;
  // Adds, modifies or deletes the icon; the result is not looked at.
  virtual bool Shell_NotifyIconA(std::uint32_t message, const NotifyIconData& data) = 0;
  // False where no notification area exists: an icon cannot be shown there.
  virtual bool available() const = 0;
  virtual Point GetCursorPos() = 0;
  // Pops up the window menu of the host window at point; the chosen entry
  // is carried out by the window itself.
  virtual void showSystemMenu(Point at) = 0;
  // The binding calls this with the number of each mouse message that
  // happened over the icon (0x0200 move, 0x0201 left down, ...).
  std::function<void(std::uint32_t mouseMessage)> onCallbackMessage;
};

}  // namespace hedgerow
