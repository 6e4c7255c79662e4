// The shell's callback messages reach the tray control as mouse message numbers.
#include "platform/win32/win32_notify_icon.h"

#include <gtest/gtest.h>

#include <vector>

namespace hedgerow {
namespace {

TEST(Win32NotifyIconTest, CallbackLowWordIsTheMouseMessage) {
  Win32NotifyIcon icon;
  std::vector<std::uint32_t> seen;
  icon.onCallbackMessage = [&](std::uint32_t message) { seen.push_back(message); };
  HWND window = icon.callbackWindow();
  ASSERT_NE(window, nullptr);
  SendMessageA(window, 0x0200, 0, 0x0203);
  SendMessageA(window, 0x0200, 0, 0x7F0205);  // the high word is not the message
  SendMessageA(window, 0x0201, 0, 0x0203);    // not the callback message
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x0203, 0x0205}));
  EXPECT_TRUE(icon.available());
}

TEST(Win32NotifyIconTest, AddModifyDeleteReachTheShellWithoutFailingTheProgram) {
  Win32NotifyIcon icon;
  NotifyIconData record;
  record.hIcon = ImageId::Icon;
  const char tip[] = "Hedgerow v2.0 alpha";
  std::copy(std::begin(tip), std::end(tip), record.szTip.begin());
  // Whether a notification area exists depends on the desktop; the calls
  // must go through either way.
  icon.Shell_NotifyIconA(NIM_ADD, record);
  record.szTip.fill('x');  // no NUL: 63 characters reach the shell
  icon.Shell_NotifyIconA(NIM_MODIFY, record);
  icon.Shell_NotifyIconA(NIM_DELETE, record);
  const Point at = icon.GetCursorPos();
  EXPECT_GE(at.x, -100000);
}

}  // namespace
}  // namespace hedgerow
