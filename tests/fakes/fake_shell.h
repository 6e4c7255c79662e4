// The notification area in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/notify_icon.h"

namespace hedgerow::fakes {

// Every Shell_NotifyIconA call succeeds and is kept with its message and data in calls, in call
// order. showSystemMenu only records the point it was given.
class FakeNotifyIcon : public NotifyIcon {
 public:
  bool Shell_NotifyIconA(std::uint32_t message, const NotifyIconData& data) override {
    calls.push_back({message, data});
    return true;
  }
  bool available() const override { return available_; }
  Point GetCursorPos() override { return cursor; }
  void showSystemMenu(Point at) override { systemMenus.push_back(at); }
  // The shell reports a mouse message over the icon.
  void send(std::uint32_t mouseMessage) {
    // With no callback handler set, the mouse message is dropped.
    if (onCallbackMessage) onCallbackMessage(mouseMessage);
  }

  struct Call {
    std::uint32_t message;
    NotifyIconData data;
  };
  std::vector<Call> calls;
  std::vector<Point> systemMenus;
  // GetCursorPos answers this point until a test changes it.
  Point cursor{100, 200};
  bool available_ = true;
};

}  // namespace hedgerow::fakes
