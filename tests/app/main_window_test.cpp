/*
 * Covers MainWindow start-up and ordinary use against a FakePlatform: the status pane header and
 * notes, the guard timer, panel switching from the View menu, minimising to the tray, quitting and
 * adding entries. Controls are reached by binding the fake main form with bindMainWindowControls
 * and clicking through fakes::fakeOf. One test waits on the real clock, because ActivityWatch
 * checks run at most once per kCheckInterval and only on a guard-timer tick.
 */
#include "app/main_window.h"
#include "app/texts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fakes/fake_platform.h"
#include "guard/activity_watch.h"

namespace hedgerow {
namespace {

using fakes::FakePlatform;
using fakes::ProcessEnded;

class MainWindowTest : public ::testing::Test {
 protected:
  FakePlatform fake;
  BlockTable table;
};

TEST_F(MainWindowTest, StartUpSaysWhenNewConnectionsAreFoundOnlyByReadingTheTable) {
  // When the watch fails, start-up falls back to reading the connection table on ticks, and the
  // Outcome's reason is appended in parentheses.
  fake.connectionTable.watchAnswer = Outcome::failed("connection tracking is off");
  MainWindow form(fake.platform(), table);
  form.start();
  const std::string text = bindMainWindowControls(fake.main()).statusPane.text();
  EXPECT_TRUE(
      text.ends_with(std::string(kReadingOnTicksLine) + " (connection tracking is off).\r\n"))
      << text;
}

TEST_F(MainWindowTest, StatusPaneSaysOnceWhenAnnouncementsStopAndWhenTheyComeBack) {
  // A successful narrowAnswer lets the watch run, so later ticks consult checkAnswer.
  fake.connectionTable.narrowAnswer = Outcome::done();
  MainWindow form(fake.platform(), table);
  form.start();
  const auto pane = [&] { return bindMainWindowControls(fake.main()).statusPane.text(); };
  const std::string started = pane();
  // Checks come at most every check interval, on a tick.
  const auto tickAfterACheckInterval = [&] {
    // Waiting 20 ms past the interval makes sure the following tick is due for a check.
    std::this_thread::sleep_for(ActivityWatch::kCheckInterval + std::chrono::milliseconds(20));
    form.onGuardTimer();
  };
  fake.connectionTable.checkAnswer = Outcome::failed("not announced");
  tickAfterACheckInterval();
  // This second tick comes at once, inside the interval, so no second check runs and the stopped
  // line appears only once.
  form.onGuardTimer();
  EXPECT_EQ(pane(), started + kAnnouncementsStoppedLine + "\r\n");
  // Once checks succeed again, the watching line is added after the stopped line.
  fake.connectionTable.checkAnswer = Outcome::done();
  tickAfterACheckInterval();
  EXPECT_EQ(pane(),
            started + kAnnouncementsStoppedLine + "\r\n" + kWatchingAnnouncementsLine + "\r\n");
}

TEST_F(MainWindowTest, StartUpWritesTheHeaderAndStartsTheGuard) {
  MainWindow form(fake.platform(), table);
  // The timer has its interval of 100 from construction but is enabled only by start().
  EXPECT_FALSE(form.guardTimer().enabled());
  EXPECT_EQ(form.guardTimer().interval(), 100);
  form.start();
  auto& main = fake.main();
  EXPECT_EQ(bindMainWindowControls(main).statusPane.text(),
            std::string("Hedgerow v2.0 Alpha\r\nhttps://hedgerow.example.org/\r\n\r\n") +
                kWatchingAnnouncementsLine + "\r\n");
  EXPECT_EQ(bindMainWindowControls(main).guardIndicator.image(), ImageId::GuardOn);
  EXPECT_EQ(fake.process.priorityRaises, 1);
  EXPECT_TRUE(form.guardTimer().enabled());
  EXPECT_TRUE(main.window().isVisible());
  EXPECT_TRUE(fake.trayIcon.shown);
  EXPECT_EQ(fake.trayIcon.tip, "Hedgerow v2.0 alpha");
  // An empty table shows zero ranges and zero addresses.
  EXPECT_EQ(bindMainWindowControls(main).rangeCount.caption(), "0");
  EXPECT_EQ(bindMainWindowControls(main).addressCount.caption(), "0");
}

TEST_F(MainWindowTest, ViewMenuSwitchesPanels) {
  MainWindow form(fake.platform(), table);
  form.start();
  auto& main = fake.main();
  EXPECT_TRUE(bindMainWindowControls(main).rangesView.isVisible());
  fakes::FakeMenuItem& status = fakes::fakeOf(bindMainWindowControls(main).statusViewItem);
  fakes::FakeMenuItem& blocks = fakes::fakeOf(bindMainWindowControls(main).rangesViewItem);
  status.click();
  EXPECT_FALSE(bindMainWindowControls(main).rangesView.isVisible());
  EXPECT_TRUE(bindMainWindowControls(main).statusView.isVisible());
  // Clicking the item of the panel already shown keeps it shown, so the items select a panel
  // rather than toggle it.
  status.click();
  EXPECT_TRUE(bindMainWindowControls(main).statusView.isVisible());
  blocks.click();
  EXPECT_TRUE(bindMainWindowControls(main).rangesView.isVisible());
  EXPECT_FALSE(bindMainWindowControls(main).statusView.isVisible());
}

TEST_F(MainWindowTest, MinimiseHidesOnlyWhenTheTrayCanBringItBack) {
  for (bool trayAvailable : {true, false}) {
    SCOPED_TRACE(trayAvailable);
    FakePlatform platform;
    platform.trayIcon.available_ = trayAvailable;
    BlockTable localTable;
    MainWindow form(platform.platform(), localTable);
    form.start();
    auto& window = platform.main().window_;
    // Without a tray icon, hiding would leave no way back, so the window stays visible. Its state
    // is Minimized either way.
    window.minimize();
    EXPECT_EQ(window.isVisible(), !trayAvailable);
    EXPECT_EQ(window.windowState(), WindowState::Minimized);
  }
}

TEST_F(MainWindowTest, DoubleClickOnTheTrayRestoresTheWindow) {
  MainWindow form(fake.platform(), table);
  form.start();
  auto& window = fake.main().window_;
  window.minimize();
  ASSERT_FALSE(window.isVisible());
  // Double-clicking restores the window to Normal and activates it by its title.
  fake.trayIcon.activate(TrayActivation::DoubleClick);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowState(), WindowState::Normal);
  ASSERT_EQ(fake.ui.activated.size(), 1u);
  EXPECT_EQ(fake.ui.activated[0], "Hedgerow v1.95");
}

TEST_F(MainWindowTest, QuitEndsAtOnceWithoutWriting) {
  MainWindow form(fake.platform(), table);
  form.start();
  const int writes = fake.files.writes;
  // Quit throws ProcessEnded from the click itself, and the unchanged write count shows nothing
  // was saved first.
  EXPECT_THROW(fakes::fakeOf(bindMainWindowControls(fake.main()).quitItem).click(), ProcessEnded);
  EXPECT_EQ(fake.files.writes, writes);
}

TEST_F(MainWindowTest, AddedEntriesShowAsNewLastRows) {
  MainWindow form(fake.platform(), table);
  form.start();
  auto& list = fakes::fakeOf(bindMainWindowControls(fake.main()).blockList);
  EXPECT_EQ(form.addEntryText("Evil Corporation:0.0.0.0-255.255.255.255"), AddResult::Stored);
  EXPECT_EQ(form.addEntryText("Home:10.0.0.1"), AddResult::Stored);
  const int refreshes = list.refreshes;
  // A refused entry returns NotAnAddress without refreshing the list view. Stored entries appear
  // in the order they were added.
  EXPECT_EQ(form.addEntryText("hello"), AddResult::NotAnAddress);
  EXPECT_EQ(list.refreshes, refreshes);
  EXPECT_EQ(list.rows(), (std::vector<std::string>{"Evil Corporation:0.0.0.0-255.255.255.255",
                                                   "Home:10.0.0.1"}));
}

}  // namespace
}  // namespace hedgerow
