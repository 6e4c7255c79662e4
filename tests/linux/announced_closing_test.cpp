// The guard on the real system, closing through the real close helper: a
// blocked connection is closed as connection tracking announces it, and by
// the tick where nothing is announced. Each test runs in the test binary's
// own network namespace and adds (and removes) its own firewall rule.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "blocklist/block_table.h"
#include "blocklist/ip_number.h"
#include "guard/guard.h"
#include "loopback_support.h"
#include "netns_support.h"
#include "platform/linux/helper_closing_connection_table.h"
#include "platform/linux/sock_diag_connection_table.h"
#include "poll_loop.h"

namespace hedgerow {
namespace {

using namespace std::chrono_literals;
using testing::connectTo;
using testing::listenOn;
using testing::readOutcome;

// What the table announces, when the guard is not the one listening.
struct Recorder : ConnectionAnnouncements {
  void announced(const AnnouncedConnection& connection) override { seen.push_back(connection); }
  void lost() override { ++losses; }
  std::vector<AnnouncedConnection> seen;
  int losses = 0;
};

// The close helper the table started: the one child of this process that
// runs it; -1 when there is none.
pid_t runningHelper() {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    const auto program = std::filesystem::read_symlink(entry.path() / "exe", error);
    if (error || program != std::filesystem::path(HEDGEROW_CLOSE_HELPER_BINARY)) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // pid (name) state ppid ...
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string state;
    pid_t parent = 0;
    if (fields >> state >> parent && parent == ::getpid()) return std::stoi(name);
  }
  return -1;
}

class AnnouncedClosingTest : public ::testing::Test, public GuardListener {
 protected:
  void SetUp() override {
    SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
    blocks.setSlot(0, BlockEntry{"Blocked:127.0.0.9-127.0.0.9", "Blocked",
                                 *parseIpNumber("127.0.0.9"), *parseIpNumber("127.0.0.9")});
  }
  void TearDown() override {
    if (tracking_) testing::stopTrackingConnections();
  }

  void trackConnections() {
    if (std::system("command -v nft >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs nft";
    ASSERT_TRUE(testing::trackConnections());
    tracking_ = true;
  }
  // The kernel lets go of tracking a little after the rule goes.
  void stopTrackingConnections() {
    testing::stopTrackingConnections();
    tracking_ = false;
    std::this_thread::sleep_for(200ms);
  }
  // Connects from 127.0.0.1 to each listener in turn, then gives the loop
  // time to tell what was announced.
  void connectAndServe(const std::vector<const testing::Listener*>& listeners) {
    for (const testing::Listener* listener : listeners) connections.push_back(connectTo(*listener));
    loop.runUntil([] { return false; }, 100ms);
  }
  AnnouncedConnection announcedFor(const testing::Listener& listener,
                                   const testing::LoopbackConnection& connection) {
    return {0x7F000001, ntohs(connection.clientPort), ntohl(listener.address),
            ntohs(listener.port)};
  }

  void closed(const std::string& address, const std::string& profile) override {
    lines.push_back("closed " + address + " - " + profile);
  }
  void refused(const std::string& address, const std::string&, const std::string& reason,
               bool) override {
    lines.push_back("refused " + address + ": " + reason);
  }

  BlockTable blocks;
  std::vector<std::string> lines;
  std::vector<testing::LoopbackConnection> connections;
  SockDiagConnectionTable systemTable;
  testing::PollLoop loop;
  HelperClosingConnectionTable table{systemTable, HEDGEROW_CLOSE_HELPER_BINARY, loop.watcher()};
  Guard guard{table, blocks, *this};

 private:
  bool tracking_ = false;
};

TEST_F(AnnouncedClosingTest, ABlockedConnectIsClosedAsItIsAnnouncedWithoutATick) {
  trackConnections();
  ASSERT_EQ(guard.watchNewConnections(), Outcome::done());
  const auto allowed = connectTo(listenOn("127.0.0.2"));
  const auto blocked = connectTo(listenOn("127.0.0.9"));
  // No tick runs: only the announcement can bring the close.
  EXPECT_TRUE(loop.runUntil([&] { return !lines.empty(); }, 3s));
  EXPECT_EQ(lines, std::vector<std::string>{"closed 127.0.0.9 - Blocked"});
  EXPECT_EQ(readOutcome(blocked.client.get()), "ECONNABORTED");
  EXPECT_TRUE(testing::carriesData(allowed));
}

TEST_F(AnnouncedClosingTest, WithoutTrackingTheWatchSaysSoAndTheTickCloses) {
  const Outcome watch = guard.watchNewConnections();
  EXPECT_EQ(watch.kind(), Outcome::Kind::Failed);
  EXPECT_NE(watch.reason().find("connection tracking is off"), std::string::npos) << watch.reason();
  const auto blocked = connectTo(listenOn("127.0.0.9"));
  EXPECT_FALSE(loop.runUntil([&] { return !lines.empty(); }, 100ms)) << "nothing announced it";
  EXPECT_TRUE(loop.runUntil([&] { return !lines.empty(); }, 3s, [&] { guard.tick(); }));
  EXPECT_EQ(readOutcome(blocked.client.get()), "ECONNABORTED");
}

// The guard scans on the next tick when told of a loss (see the guard's own
// tests); here the real helper and table must tell it.
TEST_F(AnnouncedClosingTest, AnnouncementsThatDidNotFitAreToldAsLostAndLaterOnesStillCome) {
  trackConnections();
  Recorder recorder;
  ASSERT_EQ(table.watchNewConnections(recorder), Outcome::done());
  // While the loop serves nothing, the helper's channel fills up.
  const auto busy = listenOn("127.0.0.2");
  for (int i = 0; i < 3000; ++i) connectTo(busy);
  EXPECT_TRUE(loop.runUntil([&] { return recorder.losses > 0; }, 3s));
  loop.runUntil([] { return false; }, 200ms);
  const std::size_t before = recorder.seen.size();
  EXPECT_LT(before, 3000u);
  const auto last = connectTo(busy);
  const AnnouncedConnection expected{0x7F000001, ntohs(last.clientPort), 0x7F000002,
                                     ntohs(busy.port)};
  EXPECT_TRUE(loop.runUntil(
      [&] { return !recorder.seen.empty() && recorder.seen.back() == expected; }, 3s));
}

TEST_F(AnnouncedClosingTest, ABlockedConnectWhoseAnnouncementWasLostIsClosedByTheNextTick) {
  // Only connections to blocked addresses are announced, so the flood that
  // fills the channel goes to one.
  blocks.setSlot(1, BlockEntry{"Flood:127.0.0.2-127.0.0.2", "Flood", *parseIpNumber("127.0.0.2"),
                               *parseIpNumber("127.0.0.2")});
  trackConnections();
  ASSERT_EQ(guard.watchNewConnections(), Outcome::done());
  guard.tick();  // the first tick's look at the table, so that the next one has no sweep due
  // While the loop serves nothing, the helper's channel fills up; once the
  // helper has caught up with the flood, the blocked connect's announcement
  // finds no room either.
  const auto busy = listenOn("127.0.0.2");
  for (int i = 0; i < 3000; ++i) connectTo(busy);
  std::this_thread::sleep_for(500ms);
  const auto blocked = connectTo(listenOn("127.0.0.9"));
  std::this_thread::sleep_for(100ms);
  loop.runUntil([] { return false; }, 300ms);
  const auto closedBlocked = [&] {
    return std::count(lines.begin(), lines.end(), "closed 127.0.0.9 - Blocked");
  };
  // On a machine too busy for the helper to catch up in time, the
  // announcement still came: then there is nothing here to show.
  if (closedBlocked() > 0) GTEST_SKIP() << "the announcement was not lost";
  guard.tick();
  EXPECT_EQ(closedBlocked(), 1);
  EXPECT_EQ(readOutcome(blocked.client.get()), "ECONNABORTED");
}

// A close outside the loop (a scan's) reads past announcements on the way to
// its answer: they are still told, once the loop runs again.
TEST_F(AnnouncedClosingTest, AnnouncementsReadWhileACloseAwaitsItsAnswerAreToldAfterIt) {
  trackConnections();
  Recorder recorder;
  ASSERT_EQ(table.watchNewConnections(recorder), Outcome::done());
  const auto listener = listenOn("127.0.0.2");
  const auto victim = connectTo(listener);
  ASSERT_TRUE(loop.runUntil([&] { return recorder.seen.size() == 1; }, 3s));
  const auto passing = connectTo(listener);
  std::this_thread::sleep_for(100ms);  // its announcement waits in the channel
  std::vector<Connection> found;
  ASSERT_TRUE(
      table.find(0x7F000001, ntohs(victim.clientPort), 0x7F000002, ntohs(listener.port), found)
          .ok());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(table.close(found[0]), Outcome::done());
  EXPECT_EQ(recorder.seen.size(), 1u) << "told from the loop, not from inside the close";
  EXPECT_TRUE(loop.runUntil([&] { return recorder.seen.size() == 2; }, 1s));
  EXPECT_EQ(recorder.seen.back().sourcePort, ntohs(passing.clientPort));
}

// Narrowed, the kernel drops the others before the helper or the program
// wakes; the connection after them shows that the channel still flows.
TEST_F(AnnouncedClosingTest, NarrowedOnlyConnectionsWithAnEndInTheRangesAreAnnounced) {
  trackConnections();
  Recorder recorder;
  ASSERT_EQ(table.watchNewConnections(recorder), Outcome::done());
  ASSERT_EQ(table.announceOnly({{0x7F000002, 0x7F000002}}), Outcome::done());
  const auto inside = listenOn("127.0.0.2");
  const auto elsewhere = listenOn("127.0.0.3");
  connectAndServe({&elsewhere, &inside});
  EXPECT_EQ(recorder.seen,
            std::vector<AnnouncedConnection>{announcedFor(inside, connections.back())});
  ASSERT_EQ(table.announceOnly({}), Outcome::done());
  ASSERT_EQ(table.announceOnly({{0x7F000003, 0x7F000003}}), Outcome::done());
  connectAndServe({&inside, &elsewhere});
  ASSERT_EQ(recorder.seen.size(), 2u);
  EXPECT_EQ(recorder.seen.back(), announcedFor(elsewhere, connections.back()));
  ASSERT_EQ(table.announceOnly({}), Outcome::done());
  connectAndServe({&inside, &elsewhere});
  EXPECT_EQ(recorder.seen.size(), 2u) << "with no ends, no connection is announced";
  EXPECT_EQ(table.checkAnnouncements(), Outcome::done()) << "but probes still are";
  loop.runUntil([] { return false; }, 100ms);
  EXPECT_EQ(table.checkAnnouncements(), Outcome::done());
}

TEST_F(AnnouncedClosingTest, TheCheckSaysWhenAnnouncementsStopAndWhenTheyComeAgain) {
  trackConnections();
  Recorder recorder;
  ASSERT_EQ(table.watchNewConnections(recorder), Outcome::done());
  ASSERT_EQ(table.announceOnly({{0x7F000002, 0x7F000002}}), Outcome::done());
  auto serve = [&] { loop.runUntil([] { return false; }, 100ms); };
  EXPECT_EQ(table.checkAnnouncements(), Outcome::done()) << "there was no probe before";
  serve();
  EXPECT_EQ(table.checkAnnouncements(), Outcome::done());
  serve();
  stopTrackingConnections();
  EXPECT_EQ(table.checkAnnouncements(), Outcome::done()) << "its probe came while tracking";
  serve();
  const Outcome stopped = table.checkAnnouncements();
  EXPECT_EQ(stopped.kind(), Outcome::Kind::Failed);
  EXPECT_NE(stopped.reason().find("no longer announced"), std::string::npos) << stopped.reason();
  trackConnections();
  EXPECT_EQ(table.checkAnnouncements().kind(), Outcome::Kind::Failed) << "its probe was not";
  serve();
  EXPECT_EQ(table.checkAnnouncements(), Outcome::done());
  serve();
  EXPECT_TRUE(recorder.seen.empty()) << "probes are never told";
}

TEST_F(AnnouncedClosingTest, AHelperStartedAfreshIsNarrowedAgain) {
  trackConnections();
  Recorder recorder;
  ASSERT_EQ(table.watchNewConnections(recorder), Outcome::done());
  ASSERT_EQ(table.announceOnly({{0x7F000002, 0x7F000002}}), Outcome::done());
  const pid_t helper = runningHelper();
  ASSERT_GT(helper, 0);
  ASSERT_EQ(::kill(helper, SIGKILL), 0);
  ASSERT_TRUE(loop.runUntil([&] { return recorder.losses > 0; }, 3s));
  // The check starts the helper again; the probe before went to the old one.
  EXPECT_EQ(table.checkAnnouncements(), Outcome::done());
  EXPECT_NE(runningHelper(), helper);
  const auto inside = listenOn("127.0.0.2");
  const auto elsewhere = listenOn("127.0.0.3");
  connectAndServe({&elsewhere, &inside});
  EXPECT_EQ(recorder.seen,
            std::vector<AnnouncedConnection>{announcedFor(inside, connections.back())});
  EXPECT_EQ(table.checkAnnouncements(), Outcome::done());
}

}  // namespace
}  // namespace hedgerow
