// What the Win32 message loop adds to the Ui contract: WM_QUIT kept through
// doEvents, and the text a message box shows.
#include "platform/win32/win32_ui.h"

#include <gtest/gtest.h>

#include "win32_test_support.h"

namespace hedgerow {
namespace {

TEST(Win32UiTest, DoEventsRunsQueuedMessagesAndKeepsQuit) {
  Win32Ui ui;
  auto timer = ui.createTimer();
  int ticks = 0;
  timer->onTimer = [&] { ++ticks; };
  timer->setInterval(10);
  timer->setEnabled(true);
  Sleep(40);
  ui.doEvents();
  EXPECT_GE(ticks, 1);
  timer->setEnabled(false);

  PostQuitMessage(7);
  ui.doEvents();
  MSG message;
  ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 7u);
}

// The message box is closed from a timer: that it closes at all shows that
// timers run inside its modal loop.
// The text names a path the code page cannot hold, as a load error does.
TEST(Win32UiTest, MessageBoxRunsTimersAndShowsTextAndTitle) {
  Win32Ui ui;
  auto timer = ui.createTimer();
  int ticks = 0;
  std::string seenText;
  const std::string title = std::string("Hedgerow \xe2\x80\x94 ") + kPathOutsideCodePage;
  const std::string message = std::string(kPathOutsideCodePage) + " could not be authenticated.";
  timer->onTimer = [&] {
    if (++ticks < 2) return;
    HWND box = FindWindowW(L"#32770", wideFromUtf8(title).c_str());
    if (!box) return;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM text) {
          const std::string shown = wideTextOf(child);
          if (shown.find("authenticated") != std::string::npos) {
            *reinterpret_cast<std::string*>(text) = shown;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&seenText));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  };
  timer->setInterval(20);
  timer->setEnabled(true);
  ui.messageBox(message, title, MessageIcon::Exclamation);
  EXPECT_GE(ticks, 2);
  EXPECT_EQ(seenText, message);
}

}  // namespace
}  // namespace hedgerow
