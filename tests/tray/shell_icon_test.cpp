/*
 * Tests ShellIcon, which turns the shell's callback messages, delivered through FakeNotifyIcon,
 * into mouse events and system menu pop-ups. It uses a click timer from FakeUi to tell a single
 * click apart from the first half of a double click. It also checks three things about the tray
 * record: it is added and deleted only when visibility changes, it is modified by each change made
 * while shown, and its 64-byte tip field is filled in a fixed way. Properties are read with
 * defaults and written only where they differ. The fixture logs each event as text, so a case
 * compares the whole sequence at once.
 */
#include "tray/shell_icon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_shell.h"
#include "fakes/fake_ui.h"
#include "tray/notify_record.h"

namespace hedgerow {
namespace {

using fakes::FakeNotifyIcon;
using fakes::FakeTimer;
using fakes::FakeUi;

// A step of a mouse sequence: a message number, or the click timer's interval passing.
constexpr std::uint32_t kTimerFires = 0;
// Middle-button numbers, defined here only so the tests can check they raise nothing.
constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;

// Copies all 64 bytes of the field, NUL and space padding included, so comparisons see the whole
// field.
std::string tipText(const NotifyIconData& record) {
  return std::string(record.szTip.begin(), record.szTip.end());
}

class ShellIconTest : public ::testing::Test {
 protected:
  // Hooks the fixture's own control. Tests that build a control of their own call record on it
  // too.
  ShellIconTest() { record(icon); }

  // Logs every event (and every system menu) as text, in order.
  void record(ShellIcon& control) {
    control.MouseMove = [this] { events.push_back("MouseMove"); };
    // Returns a handler that logs its name and the button number, for example "Click(1)".
    auto log = [this](const char* name) {
      return [this, name](int button) {
        events.push_back(std::string(name) + "(" + std::to_string(button) + ")");
      };
    };
    control.MouseDown = log("MouseDown");
    control.MouseUp = log("MouseUp");
    control.DblClick = log("DblClick");
    control.Click = log("Click");
    control.SingleClick = log("SingleClick");
  }
  // The timer created last on ui; this is the fixture icon's only until another control is built
  // on ui.
  FakeTimer& tmrMenu() { return *ui.timers.back(); }
  // Plays steps against the control whose timer was created last on ui_.
  void play(FakeUi& ui_, FakeNotifyIcon& tray_, const std::vector<std::uint32_t>& steps) {
    for (std::uint32_t step : steps) {
      // Zero is never sent as a message here, so it can stand for the timer firing.
      if (step == kTimerFires) {
        ui_.timers.back()->fire();
      } else {
        tray_.send(step);
      }
      // Menus the fake popped up are logged after the step that caused them, which keeps their
      // place in the sequence. Clearing them after each step logs each menu once.
      for (const Point& at : tray_.systemMenus)
        events.push_back("SystemMenu@" + std::to_string(at.x) + "," + std::to_string(at.y));
      tray_.systemMenus.clear();
    }
  }
  void play(const std::vector<std::uint32_t>& steps) { play(ui, tray, steps); }

  FakeUi ui;
  FakeNotifyIcon tray;
  ShellIcon icon{ui, tray};
  std::vector<std::string> events;
};

TEST_F(ShellIconTest, StartsWithItsDefaultsAndSendsNothing) {
  EXPECT_EQ(icon.ToolTipText(), "");
  EXPECT_EQ(icon.Icon(), ImageId::None);
  EXPECT_FALSE(icon.Visible());
  EXPECT_TRUE(icon.SysMenu());
  EXPECT_FALSE(icon.InTray());
  EXPECT_FALSE(tmrMenu().enabled());
  // 500 ms is how long a left release waits for a double click before SingleClick is raised.
  EXPECT_EQ(tmrMenu().interval(), 500);
  const NotifyIconData& r = icon.record();
  // uFlags 7 equals NIF_MESSAGE | NIF_ICON | NIF_TIP, which every call is checked to carry below.
  EXPECT_EQ(r.cbSize, 88u);
  EXPECT_EQ(r.uID, 1u);
  EXPECT_EQ(r.uFlags, 7u);
  EXPECT_EQ(r.uCallbackMessage, 0x0200u);
  EXPECT_TRUE(tray.calls.empty());
}

TEST_F(ShellIconTest, MouseSequencesRaiseTheirEvents) {
  struct Case {
    const char* name;
    bool sysMenu;
    std::vector<std::uint32_t> steps;
    std::vector<std::string> expected;
  };
  // SingleClick comes only from the timer after a left release that no double click followed;
  // DblClick cancels it and a later left click starts it again. With SysMenu on, a right release
  // pops up the menu in place of MouseUp and Click. A right release never touches the left click's
  // timer, so SingleClick(1) still fires after it.
  const std::vector<Case> cases = {
      {"move", true, {WM_MOUSEMOVE}, {"MouseMove"}},
      {"left click",
       true,
       {WM_LBUTTONDOWN, WM_LBUTTONUP, kTimerFires},
       {"MouseDown(1)", "MouseUp(1)", "Click(1)", "SingleClick(1)"}},
      {"timer fires only once after a click",
       true,
       {WM_LBUTTONDOWN, WM_LBUTTONUP, kTimerFires, kTimerFires},
       {"MouseDown(1)", "MouseUp(1)", "Click(1)", "SingleClick(1)"}},
      {"left double click",
       true,
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, kTimerFires},
       {"MouseDown(1)", "MouseUp(1)", "Click(1)", "DblClick(1)", "MouseUp(1)", "Click(1)"}},
      {"left triple click",
       true,
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP,
        kTimerFires},
       {"MouseDown(1)", "MouseUp(1)", "Click(1)", "DblClick(1)", "MouseUp(1)", "Click(1)",
        "MouseDown(1)", "MouseUp(1)", "Click(1)", "SingleClick(1)"}},
      {"two clicks further apart than the delay",
       true,
       {WM_LBUTTONDOWN, WM_LBUTTONUP, kTimerFires, WM_LBUTTONDOWN, WM_LBUTTONUP, kTimerFires},
       {"MouseDown(1)", "MouseUp(1)", "Click(1)", "SingleClick(1)", "MouseDown(1)", "MouseUp(1)",
        "Click(1)", "SingleClick(1)"}},
      {"right click pops up the system menu",
       true,
       {WM_RBUTTONDOWN, WM_RBUTTONUP, kTimerFires},
       {"MouseDown(2)", "SystemMenu@100,200"}},
      {"right click without the system menu",
       false,
       {WM_RBUTTONDOWN, WM_RBUTTONUP, kTimerFires},
       {"MouseDown(2)", "MouseUp(2)", "Click(2)"}},
      {"right double click",
       false,
       {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_RBUTTONUP, kTimerFires},
       {"MouseDown(2)", "MouseUp(2)", "Click(2)", "DblClick(2)", "MouseUp(2)", "Click(2)"}},
      {"right release between left ones leaves the timer alone",
       false,
       {WM_LBUTTONUP, WM_RBUTTONUP, kTimerFires},
       {"MouseUp(1)", "Click(1)", "MouseUp(2)", "Click(2)", "SingleClick(1)"}},
      {"middle button and unknown numbers",
       true,
       {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, 0x020A, 0x0100, kTimerFires},
       {}},
  };
  // Each case gets its own ui, tray and control, so timers.back() in play is always that control's
  // timer.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeUi caseUi;
    FakeNotifyIcon caseTray;
    ShellIcon control(caseUi, caseTray);
    record(control);
    control.setSysMenu(c.sysMenu);
    events.clear();
    play(caseUi, caseTray, c.steps);
    EXPECT_EQ(events, c.expected);
    // Every sequence ends with the click timer off, so no SingleClick is left pending.
    EXPECT_FALSE(caseUi.timers.back()->enabled());
  }
}

TEST_F(ShellIconTest, SystemMenuOpensWhereTheCursorIs) {
  // The menu position comes from the tray's cursor, not from the message.
  tray.cursor = {1900, 1060};
  play({WM_RBUTTONUP});
  EXPECT_EQ(events, std::vector<std::string>{"SystemMenu@1900,1060"});
  icon.ShowSysMenu();
  play({});
  EXPECT_EQ(events.back(), "SystemMenu@1900,1060");
}

// Events stays empty, so the fixture's logging icon gets none of these messages. They reach bare,
// which was built later on the same tray. kTimerFires fires bare's timer, the last one created on
// ui.
TEST_F(ShellIconTest, EventsWithoutHandlersAreHarmless) {
  ShellIcon bare(ui, tray);
  play({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, kTimerFires, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
        WM_RBUTTONDBLCLK});
  bare.setSysMenu(false);
  play({WM_RBUTTONUP});
  EXPECT_TRUE(events.empty());
}

// Setting the same visibility twice sends nothing the second time. Hiding a control that was never
// shown sends nothing at all.
TEST_F(ShellIconTest, AddsAndDeletesOnlyOnChange) {
  icon.setVisible(false);
  EXPECT_TRUE(tray.calls.empty());
  icon.setVisible(true);
  icon.setVisible(true);
  ASSERT_EQ(tray.calls.size(), 1u);
  EXPECT_EQ(tray.calls[0].message, NIM_ADD);
  EXPECT_TRUE(icon.InTray());
  icon.setVisible(false);
  icon.setVisible(false);
  ASSERT_EQ(tray.calls.size(), 2u);
  EXPECT_EQ(tray.calls[1].message, NIM_DELETE);
  EXPECT_FALSE(icon.InTray());
  EXPECT_FALSE(icon.Visible());
}

// While hidden, tip and icon are only stored and go out with the add. While shown, each setter
// sends its own NIM_MODIFY, so two setters make two calls.
TEST_F(ShellIconTest, ChangesWhileHiddenWaitForTheAddAndChangesWhileShownModify) {
  icon.setToolTipText("first");
  icon.setIcon(ImageId::Icon);
  EXPECT_TRUE(tray.calls.empty());
  icon.setVisible(true);
  ASSERT_EQ(tray.calls.size(), 1u);
  // The six bytes include the NUL that ends the tip inside the field.
  EXPECT_EQ(tipText(tray.calls[0].data).substr(0, 6), std::string("first\0", 6));
  EXPECT_EQ(tray.calls[0].data.hIcon, ImageId::Icon);

  icon.setToolTipText("second");
  icon.setIcon(ImageId::GuardOn);
  ASSERT_EQ(tray.calls.size(), 3u);
  EXPECT_EQ(tray.calls[1].message, NIM_MODIFY);
  EXPECT_EQ(tipText(tray.calls[1].data).substr(0, 7), std::string("second\0", 7));
  EXPECT_EQ(tray.calls[2].message, NIM_MODIFY);
  EXPECT_EQ(tray.calls[2].data.hIcon, ImageId::GuardOn);
  // Every call carries message, icon and tip together.
  for (const auto& call : tray.calls) EXPECT_EQ(call.data.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
}

// ToolTipText gives back the whole text, but the field keeps at most 64 bytes. A text of up to 63
// characters is followed by a NUL and then spaces, so "" gives a NUL and 63 spaces. A text of 63
// characters plus its NUL fills the field exactly. A text of 64 or more fills all 64 bytes with no
// NUL.
TEST_F(ShellIconTest, TipFieldIsCutButTheTextReadsBackWhole) {
  struct Case {
    std::string text;
    std::string field;
  };
  const std::string sixtyThree(63, 'a');
  const std::string seventy(70, 'b');
  const std::vector<Case> cases = {
      {"", std::string(1, '\0') + std::string(63, ' ')},
      {"Hedgerow v2.0 alpha", std::string("Hedgerow v2.0 alpha") + '\0' + std::string(44, ' ')},
      {sixtyThree, sixtyThree + '\0'},
      {std::string(64, 'c'), std::string(64, 'c')},
      {seventy, seventy.substr(0, 64)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    icon.setToolTipText(c.text);
    EXPECT_EQ(icon.ToolTipText(), c.text);
    EXPECT_EQ(tipText(icon.record()), c.field);
  }
}

// Both loop cases end with exactly two calls. A control destroyed while shown sends one
// NIM_DELETE. A control hidden before it is destroyed sends no second one.
TEST_F(ShellIconTest, DestroyingRemovesAShownIconOnly) {
  for (bool shown : {true, false}) {
    SCOPED_TRACE(shown);
    FakeNotifyIcon caseTray;
    {
      ShellIcon control(ui, caseTray);
      control.setVisible(true);
      if (!shown) control.setVisible(false);
    }
    ASSERT_FALSE(caseTray.calls.empty());
    EXPECT_EQ(caseTray.calls.back().message, NIM_DELETE);
    EXPECT_EQ(caseTray.calls.size(), 2u);
    // The shell's later notifications reach no destroyed control.
    caseTray.send(WM_LBUTTONDBLCLK);
  }
  FakeNotifyIcon neverShown;
  { ShellIcon control(ui, neverShown); }
  // A control that never showed sends nothing, not even on destruction.
  EXPECT_TRUE(neverShown.calls.empty());
}

TEST_F(ShellIconTest, StoredPropertiesLoadWithDefaultsAndStoreOnlyChanges) {
  // The main window's stored settings: shown, with the program icon; names in any case.
  PropertyBag stored;
  // Each entry is written with a value and its default. The names' case differs from how they are
  // read back.
  stored.WriteProperty("visible", true, false);
  stored.WriteProperty("ICON", ImageId::Icon, ImageId::None);
  ShellIcon loaded(ui, tray);
  // Reading a visible setting adds the icon at once, with the icon read beside it, in a single
  // NIM_ADD.
  loaded.ReadProperties(stored);
  EXPECT_TRUE(loaded.Visible());
  EXPECT_EQ(loaded.Icon(), ImageId::Icon);
  EXPECT_EQ(loaded.ToolTipText(), "");
  EXPECT_TRUE(loaded.SysMenu());
  ASSERT_EQ(tray.calls.size(), 1u);
  EXPECT_EQ(tray.calls[0].message, NIM_ADD);
  EXPECT_EQ(tray.calls[0].data.hIcon, ImageId::Icon);

  PropertyBag written;
  // Only properties that differ from their defaults are written: here Visible and Icon.
  loaded.WriteProperties(written);
  EXPECT_EQ(written.size(), 2u);
  EXPECT_TRUE(written.contains("Visible"));
  EXPECT_TRUE(written.contains("Icon"));

  loaded.setToolTipText("tip");
  loaded.setSysMenu(false);
  loaded.setVisible(false);
  loaded.WriteProperties(written);
  // Writing again into the same bag leaves no Visible entry, since visibility is back at its
  // default.
  EXPECT_FALSE(written.contains("Visible"));
  EXPECT_EQ(std::get<std::string>(written.ReadProperty("tooltiptext", std::string())), "tip");
  EXPECT_FALSE(std::get<bool>(written.ReadProperty("SysMenu", true)));

  // Loading hidden settings sends nothing.
  FakeNotifyIcon quiet;
  ShellIcon hidden(ui, quiet);
  // An empty bag leaves every default in place, so the control stays hidden and sends nothing.
  hidden.ReadProperties(PropertyBag());
  EXPECT_FALSE(hidden.Visible());
  EXPECT_TRUE(quiet.calls.empty());
}

// The record becomes 88 bytes. Five 32-bit fields come first, least significant byte first, then
// the icon id at offset 20 and the 64-byte tip at 24. An hWnd of 0x123456789 keeps only
// 0x23456789, stored as 89 67 45 23.
TEST(NotifyRecordTest, BytesAreTheShellsLayout) {
  NotifyIconData record;
  record.hWnd = 0x1'2345'6789;  // only the low 32 bits fit the field
  record.hIcon = ImageId::Icon;
  setTipField(record, "Hedgerow v2.0 alpha");
  const auto bytes = notifyRecordBytes(record);
  ASSERT_EQ(bytes.size(), 88u);
  const std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + 24);
  const std::vector<std::uint8_t> expected = {88,
                                              0,
                                              0,
                                              0,  // cbSize
                                              0x89,
                                              0x67,
                                              0x45,
                                              0x23,  // hWnd
                                              1,
                                              0,
                                              0,
                                              0,  // uID
                                              7,
                                              0,
                                              0,
                                              0,  // uFlags
                                              0,
                                              2,
                                              0,
                                              0,  // uCallbackMessage 0x0200
                                              static_cast<std::uint8_t>(ImageId::Icon),
                                              0,
                                              0,
                                              0};
  EXPECT_EQ(head, expected);
  const std::string tip(bytes.begin() + 24, bytes.end());
  EXPECT_EQ(tip, std::string("Hedgerow v2.0 alpha") + '\0' + std::string(44, ' '));
}

}  // namespace
}  // namespace hedgerow
