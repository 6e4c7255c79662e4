// The tray binding on Windows: the shell's callback messages decoded into
// activations, and the icon handed to the shell.
#include "platform/win32/win32_tray_icon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tray_icon_contract.h"

namespace hedgerow {
namespace {

// Whether the shell shows the icon depends on the desktop; the harness reads
// what the binding handed it.
struct Win32TrayHarness {
  TrayIcon& icon() { return tray; }
  bool shown() { return tray.shown(); }
  std::string shownTip() { return tray.shownTip(); }
  // The mouse messages the shell reports for each gesture.
  void click() { send({WM_LBUTTONDOWN, WM_LBUTTONUP}); }
  void doubleClick() { send({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}); }
  void contextClick() { send({WM_RBUTTONDOWN, WM_RBUTTONUP}); }
  void middleClick() { send({WM_MBUTTONDOWN, WM_MBUTTONUP}); }
  void send(const std::vector<UINT>& mouseMessages) {
    for (UINT message : mouseMessages) {
      SendMessageA(tray.callbackWindow(), Win32TrayIcon::kCallbackMessage, 1, message);
    }
  }

  Win32TrayIcon tray;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, TrayIconContract, Win32TrayHarness);

TEST(Win32TrayIconTest, OnlyTheCallbackMessagesLowWordCounts) {
  Win32TrayIcon tray;
  std::vector<TrayActivation> seen;
  tray.onActivated = [&](TrayActivation activation) { seen.push_back(activation); };
  HWND window = tray.callbackWindow();
  ASSERT_NE(window, nullptr);
  // The high word is not the mouse message.
  SendMessageA(window, Win32TrayIcon::kCallbackMessage, 1, MAKELPARAM(WM_RBUTTONUP, 0x7F));
  // Other messages to the window are not the shell's.
  SendMessageA(window, WM_USER, 1, WM_RBUTTONUP);
  SendMessageA(window, WM_MOUSEMOVE, 0, WM_RBUTTONUP);
  // Right double clicks and moves are not activations.
  SendMessageA(window, Win32TrayIcon::kCallbackMessage, 1, WM_RBUTTONDBLCLK);
  SendMessageA(window, Win32TrayIcon::kCallbackMessage, 1, WM_MOUSEMOVE);
  EXPECT_EQ(seen, std::vector<TrayActivation>{TrayActivation::Context});
}

TEST(Win32TrayIconTest, ATripleClickEndsWithAClick) {
  Win32TrayIcon tray;
  std::vector<TrayActivation> seen;
  tray.onActivated = [&](TrayActivation activation) { seen.push_back(activation); };
  for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN,
                       WM_LBUTTONUP}) {
    SendMessageA(tray.callbackWindow(), Win32TrayIcon::kCallbackMessage, 1, message);
  }
  EXPECT_EQ(seen, (std::vector<TrayActivation>{TrayActivation::Click, TrayActivation::DoubleClick,
                                               TrayActivation::Click}));
}

TEST(Win32TrayIconTest, TheShellGetsAtMost63CharactersOfTheTip) {
  Win32TrayIcon tray;
  tray.show(ImageId::Icon, std::string(63, 'a'));
  EXPECT_EQ(tray.shownTip(), std::string(63, 'a'));
  tray.show(ImageId::Icon, std::string(64, 'b'));
  EXPECT_EQ(tray.shownTip(), std::string(63, 'b'));
  tray.show(ImageId::Icon, "short");
  EXPECT_EQ(tray.shownTip(), "short");
}

}  // namespace
}  // namespace hedgerow
