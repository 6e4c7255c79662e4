#include "guard/guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/frm_main.h"
#include "blocklist/ip_number.h"
#include "fakes/fake_platform.h"

namespace hedgerow {
namespace {

using fakes::addressOf;

// The guard as the running program has it: the main window after start-up,
// on the in-memory platform.
class GuardTest : public ::testing::Test {
 protected:
  GuardTest() {
    form.Form_Load();
    header = pane();
  }

  void block(const std::string& profile, const std::string& from, const std::string& to) {
    put(table.count(), profile, from, to);
  }
  void put(int slot, const std::string& profile, const std::string& from, const std::string& to) {
    table.setSlot(slot,
                  BanEntry{profile + ":" + from + "-" + to, profile, *IP2LONG(from), *IP2LONG(to)});
  }
  std::string pane() { return fake.main().textBox("Text2").text(); }
  // The pane after start-up's header lines.
  std::string log() { return pane().substr(header.size()); }
  std::string counter() { return fake.main().label("Label6(2)").caption(); }
  fakes::FakeCheckBox& Check2() { return *fake.main().checkBoxes.at("Check2"); }
  std::vector<std::uint32_t> remoteAddressesLeft() {
    std::vector<std::uint32_t> left;
    for (const MibTcpRow& row : fake.ipHelper.rows) left.push_back(row.dwRemoteAddr);
    return left;
  }

  fakes::FakePlatform fake;
  BlockTable table;
  frmMain form{fake.platform(), table};
  std::string header;
};

TEST_F(GuardTest, ClosesExactlyTheConnectionsInsideABlockedRangeBoundsIncluded) {
  block("Evil Corporation", "10.0.0.5", "10.0.0.9");
  block("Everything", "0.0.0.0", "0.0.0.0");
  struct Case {
    int a, b, c, d;
    bool closed;
  };
  const Case cases[] = {
      {10, 0, 0, 4, false}, {10, 0, 0, 5, true},   {10, 0, 0, 7, true},
      {10, 0, 0, 9, true},  {10, 0, 0, 10, false}, {0, 0, 0, 0, false},  // a listening socket
  };
  for (const Case& c : cases) fake.ipHelper.connect(c.a, c.b, c.c, c.d);
  fake.ipHelper.rows.back().dwState = MIB_TCP_STATE_LISTEN;
  form.RefreshNS();
  const std::vector<std::uint32_t> left = remoteAddressesLeft();
  for (const Case& c : cases) {
    const bool stillOpen = std::ranges::count(left, addressOf(c.a, c.b, c.c, c.d)) > 0;
    EXPECT_EQ(stillOpen, !c.closed) << c.a << "." << c.b << "." << c.c << "." << c.d;
  }
  EXPECT_EQ(log(),
            "Connection forcefully closed on: 10.0.0.5 - Evil Corporation\r\n"
            "Connection forcefully closed on: 10.0.0.7 - Evil Corporation\r\n"
            "Connection forcefully closed on: 10.0.0.9 - Evil Corporation\r\n");
  EXPECT_EQ(counter(), "3");
  for (const MibTcpRow& request : fake.ipHelper.closeRequests) {
    EXPECT_EQ(request.dwState, MIB_TCP_STATE_DELETE_TCB);
  }
}

TEST_F(GuardTest, AnAddressInTwoEntriesIsClosedLoggedAndCountedForEachInSlotOrder) {
  block("Wide", "10.0.0.0", "10.255.255.255");
  block("Narrow", "10.1.0.0", "10.1.0.255");
  fake.ipHelper.connect(10, 1, 0, 7);
  // The first request closes it; the second finds it gone.
  fake.ipHelper.closeAnswer = CloseResult{CloseOutcome::Closed, false, ""};
  form.RefreshNS();
  EXPECT_EQ(fake.ipHelper.closeRequests.size(), 2u);
  EXPECT_EQ(log(),
            "Connection forcefully closed on: 10.1.0.7 - Wide\r\n"
            "Connection forcefully closed on: 10.1.0.7 - Narrow\r\n");
  EXPECT_EQ(counter(), "2");
  fake.ipHelper.connect(10, 2, 0, 1);
  form.RefreshNS();
  EXPECT_EQ(counter(), "3");
}

TEST_F(GuardTest, EntriesThatHoldNothingCloseNothing) {
  fake.ipHelper.connect(10, 0, 0, 5);
  form.RefreshNS();  // empty table
  block("Backwards", "10.0.0.9", "10.0.0.1");
  put(table.count() + 1, "Behind the gap", "10.0.0.0", "10.0.0.255");
  form.RefreshNS();
  EXPECT_TRUE(fake.ipHelper.closeRequests.empty());
  EXPECT_EQ(log(), "");
  EXPECT_EQ(counter(), "0");
}

TEST_F(GuardTest, UncheckedSwitchLeavesConnectionsAloneUntilCheckedAgain) {
  block("Evil", "10.0.0.0", "10.0.0.255");
  fake.ipHelper.connect(10, 0, 0, 5);
  auto& indicator = fake.main().picture("Picture9");
  Check2().click();
  EXPECT_EQ(indicator.image(), ImageId::GuardOff);
  form.RefreshNS();
  EXPECT_TRUE(fake.ipHelper.closeRequests.empty());
  EXPECT_EQ(log(), "");
  EXPECT_EQ(counter(), "0");
  Check2().click();
  EXPECT_EQ(indicator.image(), ImageId::GuardOn);
  form.RefreshNS();
  EXPECT_TRUE(fake.ipHelper.rows.empty());
  EXPECT_EQ(counter(), "1");
}

TEST_F(GuardTest, RefusedCloseIsReportedOncePerConnectionAndNotCounted) {
  block("Evil", "10.0.0.0", "10.0.0.255");
  fake.ipHelper.closeAnswer = CloseResult{CloseOutcome::Refused, true, "Operation not permitted"};
  fake.ipHelper.connect(10, 0, 0, 5);
  form.RefreshNS();
  form.RefreshNS();
  const std::string refusal =
      "Could not close the connection to 10.0.0.5 - Evil: Operation not permitted\r\n";
  const std::string advice = "Grant /opt/hedgerow/hedgerow the right to close connections.\r\n";
  EXPECT_EQ(log(), refusal + advice);
  EXPECT_EQ(fake.ipHelper.closeRequests.size(), 2u);  // still asked on every scan
  EXPECT_EQ(counter(), "0");

  // Another connection gets its own line; the advice is given once.
  fake.ipHelper.connect(10, 0, 0, 6);
  form.RefreshNS();
  EXPECT_EQ(log(), refusal + advice +
                       "Could not close the connection to 10.0.0.6 - Evil: Operation not "
                       "permitted\r\n");

  // A connection that ended is forgotten: a new one to the same place is reported.
  fake.ipHelper.rows.clear();
  form.RefreshNS();
  fake.ipHelper.connect(10, 0, 0, 5);
  form.RefreshNS();
  EXPECT_EQ(log().substr(log().size() - refusal.size()), refusal);
  EXPECT_EQ(counter(), "0");
}

TEST_F(GuardTest, RefusalIsNotRepeatedAfterForcedClosingWasOffForAWhile) {
  block("Evil", "10.0.0.0", "10.0.0.255");
  fake.ipHelper.closeAnswer = CloseResult{CloseOutcome::Refused, false, "Operation not supported"};
  fake.ipHelper.connect(10, 0, 0, 5);
  auto& check2 = *fake.main().checkBoxes.at("Check2");
  form.RefreshNS();
  const std::string once = log();
  check2.click();  // off: the scan asks nothing
  form.RefreshNS();
  check2.click();  // on again: the same connection is refused again, quietly
  form.RefreshNS();
  EXPECT_EQ(log(), once);
  EXPECT_EQ(fake.ipHelper.closeRequests.size(), 2u);
}

TEST_F(GuardTest, ConnectionAlreadyGoneCountsAsClosed) {
  block("Evil", "10.0.0.0", "10.0.0.255");
  fake.ipHelper.closeAnswer = CloseResult{CloseOutcome::AlreadyGone, false, ""};
  fake.ipHelper.connect(10, 0, 0, 5);
  form.RefreshNS();
  EXPECT_EQ(log(), "Connection forcefully closed on: 10.0.0.5 - Evil\r\n");
  EXPECT_EQ(counter(), "1");
}

// A fixed-size table once made the guard blind on any machine with more than
// 101 connections.
TEST_F(GuardTest, ClosesEveryBlockedConnectionInALargeTable) {
  block("Evil", "10.0.0.0", "10.0.255.255");
  for (int i = 0; i < 3000; ++i) fake.ipHelper.connect(i % 2 ? 10 : 11, 0, i / 256, i % 256);
  form.RefreshNS();
  EXPECT_EQ(counter(), "1500");
  EXPECT_EQ(fake.ipHelper.rows.size(), 1500u);
}

TEST_F(GuardTest, StartUpScansOnceAndScanLetsEventsRun) {
  EXPECT_EQ(fake.ipHelper.tableReads, 1);
  const int events = fake.ui.doEventsCalls;
  form.RefreshNS();
  EXPECT_EQ(fake.ui.doEventsCalls, events + 1);
}

TEST_F(GuardTest, TickScansOnlyWhenConnectionsOpenedOrTheCountMoved) {
  block("Evil", "10.0.0.0", "10.0.0.255");
  auto& tmr1 = *fake.ui.timers.at(0);
  ASSERT_TRUE(tmr1.enabled());
  auto& ip = fake.ipHelper;
  ip.connect(192, 168, 0, 1);
  tmr1.fire();
  const int reads = ip.tableReads;
  tmr1.fire();
  tmr1.fire();
  EXPECT_EQ(ip.tableReads, reads) << "idle ticks must not read the table";

  // One connection closes while a blocked one opens: the count stays the
  // same, yet the new connection is examined on the next tick.
  ip.rows.clear();
  ip.connect(10, 0, 0, 5);
  ASSERT_EQ(ip.activity.currentConnections, 1u);
  tmr1.fire();
  EXPECT_EQ(ip.tableReads, reads + 1);
  EXPECT_TRUE(ip.rows.empty());
  EXPECT_EQ(counter(), "1");
  EXPECT_EQ(form.tmr1().interval(), 100);
}

TEST_F(GuardTest, AScanWhoseTableReadFailedIsRunAgainOnTheNextTick) {
  block("Evil", "10.0.0.0", "10.0.0.255");
  auto& tmr1 = *fake.ui.timers.at(0);
  auto& ip = fake.ipHelper;
  tmr1.fire();
  ip.connect(10, 0, 0, 5);
  ip.tableError = 1;
  tmr1.fire();
  ASSERT_EQ(counter(), "0");
  ip.tableError = 0;
  tmr1.fire();  // the counters have not moved since the failed scan
  EXPECT_TRUE(ip.rows.empty());
  EXPECT_EQ(counter(), "1");
  tmr1.fire();  // the closure itself moved the count
  const int reads = ip.tableReads;
  tmr1.fire();
  EXPECT_EQ(ip.tableReads, reads) << "a good read ends the retries";
}

TEST_F(GuardTest, SliderSetsTheLabelAndTheTickInterval) {
  auto& slider = *fake.main().sliders.at("Slider1");
  struct Case {
    int value;
    const char* label;
    int interval;
  };
  for (const Case& c : {Case{5, "5%", 100}, Case{50, "50%", 55}, Case{100, "100%", 5}}) {
    slider.click(c.value);
    EXPECT_EQ(fake.main().label("Label2").caption(), c.label);
    EXPECT_EQ(form.tmr1().interval(), c.interval);
  }
}

}  // namespace
}  // namespace hedgerow
