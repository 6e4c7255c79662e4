// Window timers, message boxes and activation under the real message loop.
#include "platform/win32/win32_ui.h"

#include <gtest/gtest.h>

#include "app/main_window_layout.h"
#include "platform/win32/win32_form_view.h"
#include "win32_test_support.h"

namespace hedgerow {
namespace {

TEST(Win32UiTest, TimerFiresOnlyWhileEnabledWithAnInterval) {
  Win32Ui ui;
  auto timer = ui.createTimer();
  int ticks = 0;
  timer->onTimer = [&] { ++ticks; };
  timer->setInterval(15);
  EXPECT_FALSE(pumpUntil([&] { return ticks > 0; }, 100)) << "not enabled yet";
  timer->setEnabled(true);
  EXPECT_TRUE(timer->enabled());
  EXPECT_TRUE(pumpUntil([&] { return ticks >= 3; }));
  timer->setEnabled(false);
  const int stopped = ticks;
  pumpUntil([] { return false; }, 100);
  EXPECT_EQ(ticks, stopped);
  timer->setInterval(0);
  timer->setEnabled(true);
  pumpUntil([] { return false; }, 100);
  EXPECT_EQ(ticks, stopped) << "an interval of 0 never fires";
}

TEST(Win32UiTest, TimerMayDestroyItselfInItsHandler) {
  Win32Ui ui;
  auto timer = ui.createTimer();
  int ticks = 0;
  timer->onTimer = [&] {
    ++ticks;
    timer.reset();
  };
  timer->setInterval(10);
  timer->setEnabled(true);
  EXPECT_TRUE(pumpUntil([&] { return timer == nullptr; }));
  pumpUntil([] { return false; }, 60);
  EXPECT_EQ(ticks, 1);
}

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
TEST(Win32UiTest, MessageBoxRunsTimersAndShowsTextAndTitle) {
  Win32Ui ui;
  auto timer = ui.createTimer();
  int ticks = 0;
  std::string seenText;
  timer->onTimer = [&] {
    if (++ticks < 2) return;
    HWND box = FindWindowA("#32770", "Hedgerow");
    if (!box) return;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM text) {
          const std::string shown = textOf(child);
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
  ui.messageBox("File could not be authenticated.", "Hedgerow", MessageIcon::Exclamation);
  EXPECT_GE(ticks, 2);
  EXPECT_EQ(seenText, "File could not be authenticated.");
}

TEST(Win32UiTest, ActivateWindowByTitleBringsTheFormForward) {
  Win32Ui ui;
  Win32FormView main(mainWindowLayout());
  main.window().show();
  ui.activateWindowByTitle("No such window");  // nothing happens
  ui.activateWindowByTitle("Hedgerow v1.95");
  pumpUntil([&] { return GetForegroundWindow() == main.hwnd(); }, 500);
  EXPECT_EQ(GetForegroundWindow(), main.hwnd());
}

}  // namespace
}  // namespace hedgerow
