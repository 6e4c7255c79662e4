/*
 * Drives the guard against a fake connection table and checks what it closes and what it reports.
 * Each fixture pairs a block table, whose slots the tests fill, with a recording listener and a
 * counter of event runs. Connections are added to the fake, then a scan, a tick or an announcement
 * makes the guard ask the fake to close them and tell the listener. Later tests cover the activity
 * watch with a clock the test moves, how aggression sets the tick interval, and the dotted-quad
 * text of an address.
 */
#include "guard/guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "blocklist/ip_number.h"
#include "fakes/fake_connection_table.h"
#include "guard/activity_watch.h"
#include "guard/address_text.h"

namespace hedgerow {
namespace {

using fakes::addressOf;

// What the guard told, one line per call.
class RecordingListener : public GuardListener {
 public:
  // Each line's format is matched exactly by the tests' expected lists, so changing it means
  // changing every expectation.
  void closed(const std::string& address, const std::string& profile) override {
    lines.push_back("closed " + address + " - " + profile);
  }
  void refused(const std::string& address, const std::string& profile, const std::string& reason,
               bool privilegeMissing) override {
    // The " (privilege)" suffix is added only when the close failed for want of privilege, not for
    // other refusals.
    lines.push_back("refused " + address + " - " + profile + ": " + reason +
                    (privilegeMissing ? " (privilege)" : ""));
  }
  std::vector<std::string> lines;
};

class GuardTest : public ::testing::Test {
 protected:
  // Fills the slot numbered blocks.count(), so consecutive calls fill slots in order; the order of
  // listener lines for overlapping entries follows this slot order.
  void block(const std::string& profile, const std::string& from, const std::string& to) {
    put(blocks.count(), profile, from, to);
  }
  void put(int slot, const std::string& profile, const std::string& from, const std::string& to) {
    // The parse result is dereferenced unchecked, so only well-formed dotted quads may be passed
    // as from and to.
    blocks.setSlot(slot, BlockEntry{profile + ":" + from + "-" + to, profile, *parseIpNumber(from),
                                    *parseIpNumber(to)});
  }
  std::vector<std::uint32_t> remoteAddressesLeft() const {
    // Remote addresses of the connections the fake still holds; a successful close removes the
    // connection from table.connections.
    std::vector<std::uint32_t> left;
    for (const Connection& c : table.connections) left.push_back(c.remoteAddress);
    return left;
  }

  fakes::FakeConnectionTable table;
  BlockTable blocks;
  RecordingListener listener;
  // Counts calls of the callback handed to the guard below; the tests expect one per scan.
  int eventRuns = 0;
  // Declared after table, blocks and listener, so those are built before the guard that holds
  // them.
  Guard guard{table, blocks, listener, [this] { ++eventRuns; }};
};

using Lines = std::vector<std::string>;

// Ends are inclusive: .5 and .9 close, .4 and .10 stay open; the "Everything" entry covers only
// 0.0.0.0.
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
  for (const Case& c : cases) table.connect(c.a, c.b, c.c, c.d);
  table.connections.back().remotePort = 0;
  guard.scanConnections();
  const std::vector<std::uint32_t> left = remoteAddressesLeft();
  for (const Case& c : cases) {
    // Counts by remote address, so each case is checked against what the fake still holds after
    // the scan.
    const bool stillOpen = std::ranges::count(left, addressOf(c.a, c.b, c.c, c.d)) > 0;
    EXPECT_EQ(stillOpen, !c.closed) << c.a << "." << c.b << "." << c.c << "." << c.d;
  }
  EXPECT_EQ(listener.lines,
            (Lines{"closed 10.0.0.5 - Evil Corporation", "closed 10.0.0.7 - Evil Corporation",
                   "closed 10.0.0.9 - Evil Corporation"}));
}

// With overlapping entries the connection is handled once per entry: two close requests, two
// lines, slot 0 first.
TEST_F(GuardTest, AnAddressInTwoEntriesIsClosedAndToldForEachInSlotOrder) {
  block("Wide", "10.0.0.0", "10.255.255.255");
  block("Narrow", "10.1.0.0", "10.1.0.255");
  table.connect(10, 1, 0, 7);
  // The first request closes it; the second finds it gone, which counts too.
  guard.scanConnections();
  ASSERT_EQ(table.closeRequests.size(), 2u);
  EXPECT_EQ(table.closeRequests[0], table.closeRequests[1]);
  EXPECT_EQ(listener.lines, (Lines{"closed 10.1.0.7 - Wide", "closed 10.1.0.7 - Narrow"}));
}

TEST_F(GuardTest, EntriesThatHoldNothingCloseNothing) {
  table.connect(10, 0, 0, 5);
  // The first scan has no entries at all.
  guard.scanConnections();  // empty block table
  // From after to makes a range that holds no address.
  block("Backwards", "10.0.0.9", "10.0.0.1");
  // Skips one slot, leaving a gap before this entry; the expectations below show it closes
  // nothing.
  put(blocks.count() + 1, "Behind the gap", "10.0.0.0", "10.0.0.255");
  guard.scanConnections();
  EXPECT_TRUE(table.closeRequests.empty());
  EXPECT_TRUE(listener.lines.empty());
}

TEST_F(GuardTest, WithClosingOffConnectionsAreLeftAloneUntilItIsOnAgain) {
  block("Evil", "10.0.0.0", "10.0.0.255");
  table.connect(10, 0, 0, 5);
  // While closing is off the scan neither asks for closes nor tells the listener.
  guard.setClosing(false);
  guard.scanConnections();
  EXPECT_TRUE(table.closeRequests.empty());
  EXPECT_TRUE(listener.lines.empty());
  guard.setClosing(true);
  guard.scanConnections();
  // Once closing is back on, the same connection is closed on the next scan.
  EXPECT_TRUE(table.connections.empty());
  EXPECT_EQ(listener.lines, (Lines{"closed 10.0.0.5 - Evil"}));
}

TEST_F(GuardTest, RefusedCloseIsToldOncePerConnectionWhileItStaysInTheTable) {
  block("Evil", "10.0.0.0", "10.0.0.255");
  // Every close now fails for want of privilege, so each connection stays in the table.
  table.closeAnswer = Outcome::privilegeMissing("Operation not permitted");
  const Connection first = table.connect(10, 0, 0, 5);
  guard.scanConnections();
  guard.scanConnections();
  const std::string refusal = "refused 10.0.0.5 - Evil: Operation not permitted (privilege)";
  EXPECT_EQ(listener.lines, Lines{refusal});
  // The listener is told once, yet the close is still asked for on each scan.
  EXPECT_EQ(table.closeRequests.size(), 2u) << "still asked on every scan";

  // Another connection is told of in its own right.
  table.connect(10, 0, 0, 6);
  guard.scanConnections();
  EXPECT_EQ(listener.lines.back(), "refused 10.0.0.6 - Evil: Operation not permitted (privilege)");

  // A connection that ended is forgotten: a new one to the same place is told.
  table.connections.clear();
  // This scan sees the table empty, which is what makes the guard forget the refused connection.
  guard.scanConnections();
  table.connections.push_back(first);
  // Same addresses as the first connection but a new token identity, so the guard treats it as a
  // different connection and reports it.
  table.connections.back().token.identity = 999;
  guard.scanConnections();
  EXPECT_EQ(listener.lines.size(), 3u);
  EXPECT_EQ(listener.lines.back(), refusal);

  // A reason-less refusal still says something.
  table.closeAnswer = Outcome::failed("");
  table.connect(10, 0, 0, 7);
  guard.scanConnections();
  EXPECT_EQ(listener.lines.back(), "refused 10.0.0.7 - Evil: refused by the system");
}

TEST_F(GuardTest, RefusalIsNotRepeatedAfterClosingWasOffForAWhile) {
  block("Evil", "10.0.0.0", "10.0.0.255");
  table.closeAnswer = Outcome::failed("Operation not supported");
  table.connect(10, 0, 0, 5);
  guard.scanConnections();
  guard.setClosing(false);
  guard.scanConnections();
  guard.setClosing(true);
  // Pausing closing did not clear the memory of the refusal, so the third scan asks again but
  // tells nothing.
  guard.scanConnections();  // refused again, quietly
  EXPECT_EQ(listener.lines.size(), 1u);
  EXPECT_EQ(table.closeRequests.size(), 2u);
}

// A failed snapshot sees no connection, so it cannot tell which ended.
TEST_F(GuardTest, AFailedSnapshotForgetsNoRefusal) {
  block("Evil", "10.0.0.0", "10.0.0.255");
  table.closeAnswer = Outcome::failed("Operation not supported");
  table.connect(10, 0, 0, 5);
  guard.scanConnections();
  table.snapshotFailure = Outcome::failed("no table");
  // This snapshot fails, so the connection is not seen, yet its refusal is still remembered and
  // the next scan stays quiet.
  guard.scanConnections();
  table.snapshotFailure.reset();
  guard.scanConnections();
  EXPECT_EQ(listener.lines.size(), 1u);
}

// A table half read (its IPv6 part unreadable, say) still lists its IPv4
// connections: the blocked ones among them are closed, and the scan is run
// again on the next tick for the rest.
TEST_F(GuardTest, ConnectionsAFailedSnapshotStillListedAreClosed) {
  block("Evil", "10.0.0.0", "10.0.0.255");
  const Connection listed = table.connect(10, 0, 0, 5);
  table.connect(10, 0, 0, 6);
  table.snapshotFailure = Outcome::failed("could not read the IPv6 connection table");
  // The failing snapshot still returns this one connection, so only it is closed on this tick.
  table.listedOnFailure = {listed};
  guard.tick();
  EXPECT_EQ(table.closeRequests, (std::vector<Connection>{listed}));
  table.snapshotFailure.reset();
  guard.tick();
  EXPECT_TRUE(table.connections.empty());
}

TEST_F(GuardTest, ConnectionAlreadyGoneCountsAsClosed) {
  block("Evil", "10.0.0.0", "10.0.0.255");
  // A close that finds the connection already gone is reported as closed.
  table.closeAnswer = Outcome::alreadyGone();
  table.connect(10, 0, 0, 5);
  guard.scanConnections();
  EXPECT_EQ(listener.lines, (Lines{"closed 10.0.0.5 - Evil"}));
}

// A fixed-size table once made the guard blind on any machine with more than
// 101 connections.
TEST_F(GuardTest, ClosesEveryBlockedConnectionInALargeTable) {
  block("Evil", "10.0.0.0", "10.0.255.255");
  for (int i = 0; i < 3000; ++i) table.connect(i % 2 ? 10 : 11, 0, i / 256, i % 256);
  guard.scanConnections();
  EXPECT_EQ(listener.lines.size(), 1500u);
  EXPECT_EQ(table.connections.size(), 1500u);
}

TEST_F(GuardTest, EveryScanLetsEventsRunOnce) {
  guard.scanConnections();
  table.snapshotFailure = Outcome::failed("no table");
  // The event callback runs even on a scan whose snapshot failed.
  guard.scanConnections();
  EXPECT_EQ(eventRuns, 2);
  // Built without an event callback; its scan must still run.
  Guard quiet(table, blocks, listener);  // no events to run: nothing to call
  quiet.scanConnections();
}

TEST_F(GuardTest, TickScansOnlyWhenConnectionsOpenedOrTheCountMoved) {
  block("Evil", "10.0.0.0", "10.0.0.255");
  guard.tick();
  // With no connection ever opened the activity counters never moved, so the tick does not read
  // the table.
  EXPECT_EQ(table.snapshots, 0) << "nothing ever opened";
  table.connect(192, 168, 0, 1);
  guard.tick();
  const int snapshots = table.snapshots;
  EXPECT_EQ(snapshots, 1);
  guard.tick();
  guard.tick();
  EXPECT_EQ(table.snapshots, snapshots) << "idle ticks must not read the table";

  // One connection closes while a blocked one opens: the count stays the
  // same, yet the new connection is examined on the next tick.
  table.connections.clear();
  table.connect(10, 0, 0, 5);
  // The count is 1 both before and after, so it is some other activity counter that must bring the
  // scan.
  ASSERT_EQ(table.activityNow.currentConnections, 1u);
  guard.tick();
  EXPECT_EQ(table.snapshots, snapshots + 1);
  EXPECT_TRUE(table.connections.empty());
  EXPECT_EQ(listener.lines, (Lines{"closed 10.0.0.5 - Evil"}));

  // Only the passive-open counter moves, yet that alone brings a scan.
  ++table.activityNow.passiveOpens;  // someone connected to us, and left again
  guard.tick();
  EXPECT_EQ(table.snapshots, snapshots + 2);
}

TEST_F(GuardTest, AScanWhoseSnapshotFailedIsRunAgainOnTheNextTick) {
  block("Evil", "10.0.0.0", "10.0.0.255");
  table.connect(10, 0, 0, 5);
  table.snapshotFailure = Outcome::failed("no table");
  guard.tick();
  ASSERT_TRUE(listener.lines.empty());
  table.snapshotFailure.reset();
  // The failed read alone brings this retry, with no new activity.
  guard.tick();  // the activity has not moved since the failed scan
  EXPECT_TRUE(table.connections.empty());
  EXPECT_EQ(listener.lines.size(), 1u);
  guard.tick();  // the closure itself moved the count
  const int snapshots = table.snapshots;
  // Nothing has moved since the good read, so no snapshot is taken.
  guard.tick();
  EXPECT_EQ(table.snapshots, snapshots) << "a good read ends the retries";
}

// A tick that comes due while the scan lets events run must not start
// another scan for the same change.
TEST_F(GuardTest, TickDuringTheScanDoesNotScanAgain) {
  Guard* self = nullptr;
  // The event callback calls tick on the same guard from inside its scan; self is set after
  // construction because the lambda captures it by reference.
  Guard nested(table, blocks, listener, [&] { self->tick(); });
  self = &nested;
  table.connect(10, 0, 0, 1);
  nested.tick();
  EXPECT_EQ(table.snapshots, 1);
}

TEST_F(GuardTest, AnnouncedConnectionsAreClosedAtOnceWhenEitherEndIsBlocked) {
  block("Evil", "10.0.0.0", "10.0.0.255");
  // Makes the guard the fake's announcement listener, so announcements reach it through
  // table.listener.
  ASSERT_TRUE(guard.watchNewConnections().ok());
  const Connection outgoing = table.connect(10, 0, 0, 5);
  const Connection harmless = table.connect(192, 168, 0, 1);
  // Someone at a blocked address connected to this machine's port 22.
  Connection incoming;
  incoming.localAddress = addressOf(127, 0, 0, 1);
  incoming.localPort = 22;
  incoming.remoteAddress = addressOf(10, 0, 0, 9);
  incoming.remotePort = 50000;
  incoming.token.identity = 99;
  table.connections.push_back(incoming);

  table.announce(outgoing);
  table.announce(harmless);
  // The side that opened the connection comes first in the announcement, here the blocked remote
  // end, then this machine's end.
  table.listener->announced(
      {incoming.remoteAddress, incoming.remotePort, incoming.localAddress, incoming.localPort});
  // Each announcement is matched by looking the connection up in the fake, never by taking a
  // snapshot.
  EXPECT_EQ(table.snapshots, 0) << "an announcement is looked up, not scanned for";
  EXPECT_EQ(table.closeRequests, (std::vector<Connection>{outgoing, incoming}));
  EXPECT_EQ(listener.lines, (Lines{"closed 10.0.0.5 - Evil", "closed 10.0.0.9 - Evil"}));
  EXPECT_EQ(remoteAddressesLeft(), (std::vector<std::uint32_t>{harmless.remoteAddress}));

  // Gone before it could be closed: nothing found, nothing told.
  Connection ended = table.connect(10, 0, 0, 6);
  // Removed before its announcement, so the lookup finds nothing and no close or line results.
  table.end(ended);
  table.announce(ended);
  guard.setClosing(false);
  // Closing is off, so this blocked connection is announced but left alone.
  table.announce(table.connect(10, 0, 0, 7));
  EXPECT_EQ(listener.lines.size(), 2u);
}

TEST_F(GuardTest, WhileAnnouncementsComeTicksScanOnlyForWhatTheyMiss) {
  block("Evil", "10.0.0.0", "10.0.0.255");
  ASSERT_TRUE(guard.watchNewConnections().ok());
  // Connections opened before the watch started could never be announced, so the first tick still
  // scans.
  guard.tick();  // the first tick looks at what opened before the watch
  const int first = table.snapshots;

  table.announce(table.connect(192, 168, 0, 1));
  guard.tick();
  EXPECT_EQ(table.snapshots, first) << "the announcement told of the change";

  table.connect(10, 0, 0, 5);  // opened without an announcement
  guard.tick();
  EXPECT_EQ(table.snapshots, first + 1);
  EXPECT_TRUE(remoteAddressesLeft() == std::vector<std::uint32_t>{addressOf(192, 168, 0, 1)});

  // A loss means some announcements may never arrive, so the next tick scans.
  table.loseAnnouncements();
  guard.tick();
  EXPECT_EQ(table.snapshots, first + 2) << "lost announcements bring a scan";

  // The lookup for this announcement fails, and nothing is scanned until the next tick.
  table.findFailure = Outcome::failed("no lookup");
  table.announce(table.connect(10, 0, 0, 6));
  EXPECT_EQ(table.snapshots, first + 2);
  table.findFailure.reset();
  guard.tick();
  EXPECT_EQ(table.snapshots, first + 3) << "a failed lookup is made good by a scan";
  EXPECT_EQ(listener.lines, (Lines{"closed 10.0.0.5 - Evil", "closed 10.0.0.6 - Evil"}));

  // A connection ending lowers the count, but cannot hold anything to close, so no scan follows.
  table.end(table.connections.front());
  guard.tick();
  EXPECT_EQ(table.snapshots, first + 3) << "a connection that ended needs no closing";
}

TEST_F(GuardTest, WithoutAnnouncementsTicksScanAsBefore) {
  // The fake refuses the watch; its reason comes back, and ticks scan on every activity change as
  // without a watch.
  table.watchAnswer = Outcome::failed("connection tracking is off");
  EXPECT_EQ(guard.watchNewConnections().reason(), "connection tracking is off");
  table.announce(table.connect(192, 168, 0, 1));  // told anyway: no reason to skip the scan
  guard.tick();
  EXPECT_EQ(table.snapshots, 1);
}

TEST_F(GuardTest, AnnouncementsAreNarrowedToTheBlockedRangesAndFollowTheBlockList) {
  // The fake accepts narrowing, so announcements are limited to the blocked ranges.
  table.narrowAnswer = Outcome::done();
  block("Evil", "10.0.0.0", "10.0.0.255");
  block("Also", "10.0.1.0", "10.0.1.9");
  ASSERT_TRUE(guard.watchNewConnections().ok());
  const RemoteRange evil{addressOf(10, 0, 0, 0), addressOf(10, 0, 1, 9)};
  EXPECT_EQ(table.announcedEnds, (std::vector<RemoteRange>{evil}));
  guard.tick();
  const int first = table.snapshots;

  // Outside the narrowed range, so the fake drops it and the guard hears nothing.
  table.announce(table.connect(192, 168, 0, 1));  // left out by the table
  table.announce(table.connect(10, 0, 0, 5));
  guard.tick();
  EXPECT_EQ(table.snapshots, first) << "an open that was not announced says nothing now";
  EXPECT_EQ(listener.lines, (Lines{"closed 10.0.0.5 - Evil"}));

  // Opened before the new ranges reach the table, so never announced.
  table.connect(172, 16, 0, 5);
  // The new entry changes the ranges: the guard narrows again with the added range, and the scan
  // on this tick finds the connection opened before it.
  block("New", "172.16.0.0", "172.16.255.255");
  guard.tick();
  EXPECT_EQ(
      table.announcedEnds,
      (std::vector<RemoteRange>{evil, {addressOf(172, 16, 0, 0), addressOf(172, 16, 255, 255)}}));
  EXPECT_EQ(table.snapshots, first + 1);
  EXPECT_EQ(listener.lines.back(), "closed 172.16.0.5 - New");

  // The same addresses under another name: nothing to narrow again.
  const int narrowings = table.narrowings;
  // Slot 2 is replaced with the same range under a new name; the ranges are unchanged, so neither
  // a narrowing nor a scan follows.
  put(2, "Renamed", "172.16.0.0", "172.16.255.255");
  guard.tick();
  EXPECT_EQ(table.narrowings, narrowings);
  EXPECT_EQ(table.snapshots, first + 1);
}

// An activity watch on a fake table, with a clock the test moves.
class ActivityWatchTest : public ::testing::Test {
 protected:
  fakes::FakeConnectionTable table;
  ActivityWatch::Clock::time_point now{};
  int scans = 0;
  // The watch gets the table, a scan callback and a clock that returns the test's own time point.
  ActivityWatch watch{table, [this] { ++scans; }, [this] { return now; }};
};

TEST_F(ActivityWatchTest, NarrowedAnnouncementsAreCheckedAndTheirStopBringsBackScansOnChanges) {
  watch.setAnnouncementsCome(true);
  watch.setAnnouncementsNarrowed(true);
  auto tickAfter = [&](std::chrono::milliseconds span) {
    now += span;
    ++table.activityNow.activeOpens;  // something opens all the time
    watch.tick();
  };
  // Half the check interval, so every second step makes a check due.
  const auto step = ActivityWatch::kCheckInterval / 2;
  tickAfter(step);
  EXPECT_EQ(table.checks, 0);
  tickAfter(step);
  EXPECT_EQ(table.checks, 1);
  EXPECT_EQ(scans, 0) << "opens without announcements, and no sweep due";

  // From the next check on, the fake says announcements have stopped.
  table.checkAnswer = Outcome::failed("new connections are no longer announced");
  tickAfter(ActivityWatch::kCheckInterval);
  EXPECT_FALSE(watch.announcementsHeard());
  // The failed check makes the watch scan at once, without waiting for the next change.
  EXPECT_EQ(scans, 1) << "what opened since they stopped is looked for at once";
  tickAfter(step);
  EXPECT_EQ(scans, 2) << "then every change brings a scan, as without announcements";
  // Time moves but no counter does, so this tick brings no scan.
  now += step;
  watch.tick();
  EXPECT_EQ(scans, 2);

  table.checkAnswer = Outcome::done();
  tickAfter(step);
  EXPECT_EQ(scans, 3) << "not checked again yet";
  tickAfter(step);
  // This check succeeds, and from then on opens alone bring no scan.
  EXPECT_TRUE(watch.announcementsHeard());
  EXPECT_EQ(scans, 3) << "heard again: opens say nothing";
}

TEST_F(ActivityWatchTest, WhileAnnouncementsComeScansAtLeastEverySweepInterval) {
  watch.setAnnouncementsCome(true);
  // The first tick after an hour scans, since a sweep is due.
  now += std::chrono::hours(1);
  watch.tick();
  EXPECT_EQ(scans, 1);
  for (int i = 0; i < 3; ++i) {
    // Each tick here comes with an announcement and an open, so none of the three brings a scan.
    now += ActivityWatch::kSweepInterval / 4;
    watch.noteAnnouncement();
    ++table.activityNow.activeOpens;
    watch.tick();
  }
  EXPECT_EQ(scans, 1);
  // Now a full sweep interval has passed since the last scan, so this tick scans though nothing
  // else changed.
  now += ActivityWatch::kSweepInterval / 4;
  watch.tick();
  EXPECT_EQ(scans, 2) << "the sweep comes even when nothing seems to move";
  watch.tick();
  EXPECT_EQ(scans, 2);
}

TEST(GuardAggression, SetsTheTickInterval) {
  fakes::FakeConnectionTable table;
  BlockTable blocks;
  // A listener that ignores everything; only the interval is under test.
  class : public GuardListener {
    void closed(const std::string&, const std::string&) override {}
    void refused(const std::string&, const std::string&, const std::string&, bool) override {}
  } listener;
  Guard guard(table, blocks, listener);
  // Default aggression 90 gives interval 15; each pair below also fits interval = 105 minus
  // aggression.
  EXPECT_EQ(guard.aggression(), 90);
  EXPECT_EQ(guard.tickInterval(), 15);
  for (const auto& [aggression, interval] : {std::pair{5, 100}, {50, 55}, {100, 5}}) {
    guard.setAggression(aggression);
    EXPECT_EQ(guard.tickInterval(), interval) << aggression;
  }
}

TEST(AddressText, IsTheDottedQuadFirstOctetFirst) {
  // addressOf takes octets first to last, and addressText writes them in that order.
  EXPECT_EQ(addressText(addressOf(192, 168, 1, 20)), "192.168.1.20");
  EXPECT_EQ(addressText(0), "0.0.0.0");
  EXPECT_EQ(addressText(0xFFFFFFFF), "255.255.255.255");
}

}  // namespace
}  // namespace hedgerow
