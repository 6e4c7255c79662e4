// The main window's side of the guard: its status lines, the "Blocked:"
// counter, the switch with its indicator, the slider and the timer.
#include <gtest/gtest.h>

#include <string>

#include "app/main_window.h"
#include "blocklist/ip_number.h"
#include "fakes/fake_platform.h"

namespace hedgerow {
namespace {

class MainWindowGuardTest : public ::testing::Test {
 protected:
  MainWindowGuardTest() {
    form.start();
    header = pane();
    table.setSlot(0, BlockEntry{"Evil:10.0.0.0-10.0.0.255", "Evil", *parseIpNumber("10.0.0.0"),
                                *parseIpNumber("10.0.0.255")});
  }
  std::string pane() { return bindMainWindowControls(fake.main()).statusPane.text(); }
  // The pane after start-up's header lines.
  std::string log() { return pane().substr(header.size()); }
  std::string counter() { return bindMainWindowControls(fake.main()).blockedCount.caption(); }

  fakes::FakePlatform fake;
  fakes::FakeConnectionTable& connections = fake.connectionTable;
  // Declared before form, which is built from it, since members are initialized in declaration
  // order.
  BlockTable table;
  MainWindow form{fake.platform(), table};
  std::string header;
};

TEST_F(MainWindowGuardTest, EachClosureIsALineInThePaneAndOneMoreOnTheCounter) {
  EXPECT_EQ(counter(), "0");
  connections.connect(10, 0, 0, 5);
  connections.connect(10, 0, 0, 9);
  form.scanConnections();
  EXPECT_EQ(log(),
            "Connection forcefully closed on: 10.0.0.5 - Evil\r\n"
            "Connection forcefully closed on: 10.0.0.9 - Evil\r\n");
  EXPECT_EQ(counter(), "2");
  connections.connect(10, 0, 0, 7);
  form.scanConnections();
  EXPECT_EQ(counter(), "3");
}

// When closing is refused for lack of privilege each connection still gets its own line, the grant
// advice follows only the first, and the counter does not move.
TEST_F(MainWindowGuardTest, RefusalsAreLinesWithThePrivilegeAdviceOnce) {
  connections.closeAnswer = Outcome::privilegeMissing("Operation not permitted");
  connections.connect(10, 0, 0, 5);
  connections.connect(10, 0, 0, 6);
  form.scanConnections();
  EXPECT_EQ(log(),
            "Could not close the connection to 10.0.0.5 - Evil: Operation not permitted\r\n"
            "Grant /opt/hedgerow/hedgerow the right to close connections.\r\n"
            "Could not close the connection to 10.0.0.6 - Evil: Operation not permitted\r\n");
  EXPECT_EQ(counter(), "0");
}

// Switched off, a scan leaves the connection open and writes nothing; switched back on, the next
// scan closes and counts it.
TEST_F(MainWindowGuardTest, TheSwitchTurnsClosingOffAndOnAndShowsItsImage) {
  auto& indicator = bindMainWindowControls(fake.main()).guardIndicator;
  auto& closingSwitch = fakes::fakeOf(bindMainWindowControls(fake.main()).closingSwitch);
  EXPECT_EQ(indicator.image(), ImageId::GuardOn);
  EXPECT_EQ(indicator.description(), kGuardOnDescription);
  connections.connect(10, 0, 0, 5);
  closingSwitch.click();
  EXPECT_EQ(indicator.image(), ImageId::GuardOff);
  EXPECT_EQ(indicator.description(), kGuardOffDescription);
  EXPECT_FALSE(form.guard().closing());
  form.scanConnections();
  EXPECT_EQ(connections.connections.size(), 1u);
  EXPECT_EQ(log(), "");
  closingSwitch.click();
  EXPECT_EQ(indicator.image(), ImageId::GuardOn);
  form.scanConnections();
  EXPECT_TRUE(connections.connections.empty());
  EXPECT_EQ(counter(), "1");
}

// When the connection table says at start that closing needs a privilege, its reason goes to the
// pane and is appended to the cannot-close description.
TEST(MainWindowGuardStartTest, ClosingThatCannotWorkIsSaidAtStartAndByTheIndicator) {
  fakes::FakePlatform fake;
  fake.connectionTable.closingAnswer =
      Outcome::privilegeMissing("Start it with \"Run as administrator\".");
  BlockTable table;
  MainWindow form(fake.platform(), table);
  form.start();
  const MainWindowControls controls = bindMainWindowControls(fake.main());
  EXPECT_NE(controls.statusPane.text().find("Start it with \"Run as administrator\".\r\n"),
            std::string::npos);
  EXPECT_EQ(controls.guardIndicator.description(),
            std::string(kGuardCannotCloseDescription) + " Start it with \"Run as administrator\".");
  // Switched off, the indicator says so whatever the right to close.
  fakes::fakeOf(controls.closingSwitch).click();
  EXPECT_EQ(controls.guardIndicator.description(), kGuardOffDescription);
}

// The first privilege refusal puts the grant advice after the cannot-close description.
TEST_F(MainWindowGuardTest, AFirstRefusalForLackOfPrivilegeChangesWhatTheIndicatorSays) {
  auto& indicator = bindMainWindowControls(fake.main()).guardIndicator;
  connections.closeAnswer = Outcome::privilegeMissing("Operation not permitted");
  connections.connect(10, 0, 0, 5);
  form.scanConnections();
  EXPECT_EQ(indicator.description(), std::string(kGuardCannotCloseDescription) +
                                         " Grant /opt/hedgerow/hedgerow the right to close "
                                         "connections.");
  // A close that works later puts it right again.
  connections.closeAnswer = Outcome::done();
  connections.connect(10, 0, 0, 6);
  form.scanConnections();
  EXPECT_EQ(indicator.description(), kGuardOnDescription);
}

// Start-up takes one connection snapshot, and each scan adds exactly one doEvents call.
TEST_F(MainWindowGuardTest, StartUpScansOnceAndEveryScanLetsEventsRun) {
  EXPECT_EQ(connections.snapshots, 1);
  const int events = fake.ui.doEventsCalls;
  form.scanConnections();
  EXPECT_EQ(fake.ui.doEventsCalls, events + 1);
}

// The fake's first timer is the guard timer, enabled at the design interval of 100; firing it
// closes a matching connection as a scan does.
TEST_F(MainWindowGuardTest, TheTimerTicksTheGuard) {
  auto& timer = *fake.ui.timers.at(0);
  ASSERT_TRUE(timer.enabled());
  EXPECT_EQ(timer.interval(), 100);
  connections.connect(10, 0, 0, 5);
  timer.fire();
  EXPECT_TRUE(connections.connections.empty());
  EXPECT_EQ(counter(), "1");
}

// Each step sets the interval to 105 minus the slider value: 5 gives 100, 50 gives 55, 100 gives
// 5.
TEST_F(MainWindowGuardTest, SliderSetsTheLabelAndTheTickInterval) {
  auto& slider = fakes::fakeOf(bindMainWindowControls(fake.main()).aggressionSlider);
  struct Case {
    int value;
    const char* label;
    int interval;
  };
  for (const Case& c : {Case{5, "5%", 100}, Case{50, "50%", 55}, Case{100, "100%", 5}}) {
    slider.click(c.value);
    EXPECT_EQ(bindMainWindowControls(fake.main()).aggressionLabel.caption(), c.label);
    EXPECT_EQ(form.guardTimer().interval(), c.interval);
  }
}

}  // namespace
}  // namespace hedgerow
