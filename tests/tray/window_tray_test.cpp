/*
 * Tests WindowTray, which ties a tray icon to a window and the ui. It shows the program icon when
 * built and passes the tip on. It hides the minimised window only when the icon can bring it back,
 * restores and activates the window by caption on a double click, and opens the window menu on a
 * context click. The window's onResize hook must call onWindowResized for minimising to reach the
 * tray.
 */
#include "tray/window_tray.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_tray_icon.h"
#include "fakes/fake_ui.h"

namespace hedgerow {
namespace {

using fakes::FakeTrayIcon;

class WindowTrayTest : public ::testing::Test {
 protected:
  WindowTrayTest() {
    window.caption_ = "Hedgerow v1.95";
    window.show();
    // The lambda reads tray when the window resizes, so it only works while the optional holds a
    // tray.
    window.onResize = [this] { tray->onWindowResized(); };
  }

  FakeTrayIcon icon;
  fakes::FakeWindow window;
  fakes::FakeUi ui;
  // Declared last, so the tray is built after the icon, window and ui it is given and destroyed
  // before them.
  std::optional<WindowTray> tray{std::in_place, icon, window, ui};
};

TEST_F(WindowTrayTest, IconShowsAtOnceAndTakesTheTipInPlace) {
  EXPECT_TRUE(icon.shown);
  EXPECT_EQ(icon.image, ImageId::Icon);
  EXPECT_EQ(icon.tip, "");
  tray->setTip("Hedgerow v2.0 alpha");
  EXPECT_EQ(icon.tip, "Hedgerow v2.0 alpha");
  EXPECT_EQ(tray->tip(), "Hedgerow v2.0 alpha");
  // Setting the tip changes the shown icon in place; it is never added a second time.
  EXPECT_EQ(icon.adds, 1);
}

// The window hides only with both a notification area and an icon still shown. In every case its
// state still becomes Minimized.
TEST_F(WindowTrayTest, MinimisingHidesTheWindowOnlyWhenTheIconCanBringItBack) {
  struct Case {
    const char* name;
    bool trayAvailable;
    bool iconRemoved;
    bool hidden;
  };
  const Case cases[] = {
      {"tray and icon", true, false, true},
      {"no notification area", false, false, false},
      {"icon removed", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTrayIcon caseIcon;
    caseIcon.available_ = c.trayAvailable;
    fakes::FakeWindow caseWindow;
    caseWindow.show();
    WindowTray caseTray(caseIcon, caseWindow, ui);
    if (c.iconRemoved) caseTray.removeIcon();
    EXPECT_EQ(caseTray.canHideWindow(), c.hidden);
    caseWindow.onResize = [&] { caseTray.onWindowResized(); };
    // Starting from Normal makes the minimise an actual change of state.
    caseWindow.setWindowState(WindowState::Normal);
    EXPECT_TRUE(caseWindow.isVisible());
    caseWindow.minimize();
    EXPECT_EQ(caseWindow.isVisible(), !c.hidden);
    EXPECT_EQ(caseWindow.windowState(), WindowState::Minimized);
  }
}

TEST_F(WindowTrayTest, DoubleClickRestoresAndActivatesTheWindowByItsTitle) {
  window.minimize();
  ASSERT_FALSE(window.isVisible());
  // The first half of the double click must not act on its own.
  icon.activate(TrayActivation::Click);
  EXPECT_FALSE(window.isVisible());
  // Nothing is activated until the double click itself.
  EXPECT_TRUE(ui.activated.empty());

  icon.activate(TrayActivation::DoubleClick);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowState(), WindowState::Normal);
  EXPECT_EQ(ui.activated, std::vector<std::string>{"Hedgerow v1.95"});
  // A double click never opens the window menu.
  EXPECT_EQ(icon.windowMenus, 0);
}

TEST_F(WindowTrayTest, ContextClickPopsUpTheWindowMenuAndNothingElse) {
  window.minimize();
  icon.activate(TrayActivation::Context);
  EXPECT_EQ(icon.windowMenus, 1);
  // The context click leaves the minimised window hidden and activates nothing.
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(ui.activated.empty());
}

TEST_F(WindowTrayTest, ARemovedIconStaysAwayAndAnEndedTrayLeavesNoHandler) {
  tray->removeIcon();
  EXPECT_FALSE(icon.shown);
  EXPECT_FALSE(tray->iconShown());
  tray->setTip("Hedgerow v2.0 alpha");
  // Once removed, the icon is not shown again by a later tip.
  EXPECT_FALSE(icon.shown);

  FakeTrayIcon other;
  {
    WindowTray shortLived(other, window, ui);
    ASSERT_TRUE(other.shown);
  }
  EXPECT_FALSE(other.shown);
  // Destroying the tray hides its icon and clears the activation handler, so later activations
  // reach nothing.
  EXPECT_FALSE(other.onActivated);
}

}  // namespace
}  // namespace hedgerow
