// The connection guard: the scan that closes every connection to a blocked
// address, the tick that decides when to scan, forced closing on and off, and
// the aggression that sets how often the tick should come. It knows no
// window: what it does reaches a GuardListener. Everything runs on one
// thread (the user-interface thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "blocklist/block_table.h"
#include "guard/activity_watch.h"
#include "guard/block_match_index.h"
#include "platform/connection_table.h"

namespace hedgerow {

class GuardListener {
 public:
  virtual ~GuardListener() = default;
  // A connection to address (dotted quad) inside the entry named profile was
  // closed, or had ended by the time it was asked to close.
  virtual void closed(const std::string& address, const std::string& profile) = 0;
  // The system refused to close a connection to address inside the entry
  // named profile; reason is never empty. Told once per connection for as
  // long as it stays in the table, however often the close is asked again.
  virtual void refused(const std::string& address, const std::string& profile,
                       const std::string& reason, bool privilegeMissing) = 0;
};

class Guard : private ConnectionAnnouncements {
 public:
  // table, blocks and listener must outlive the guard. letEventsRun, when
  // given, runs once at the end of every scan, so that a window stays
  // responsive through a long one.
  Guard(ConnectionTable& table, const BlockTable& blocks, GuardListener& listener,
        std::function<void()> letEventsRun = {});

  // Takes a snapshot of the table and, for each connection and each block
  // entry holding its remote address (slot order; 0.0.0.0 never), asks the
  // system to close it while closing is on. A close that succeeds, or finds
  // the connection gone, is told as closed; a refused one as refused (once
  // per connection). With closing off nothing is asked and nothing told.
  void scanConnections();
  // One tick of the timer: scans when the table's activity changed since the
  // previous tick, or when the previous scan's snapshot failed. While new
  // connections are announced, see ActivityWatch for when it scans.
  void tick();

  // Asks the table to announce new connections, so that each is matched and
  // closed as it opens instead of at the next scan: the same closes, the same
  // listener calls. Done when announcements come; otherwise why not, and the
  // guard scans on ticks alone. Lost announcements bring a scan on the next
  // tick. Announcements are narrowed to connections with an end in a blocked
  // range where the table can, and again on the first tick after the block
  // list changes.
  Outcome watchNewConnections();

  // Whether new connections are announced: since watchNewConnections said
  // so, and unless a check found that narrowed announcements stopped coming
  // (ticks then scan on every change until they come again).
  bool announcementsHeard() const { return watching_ && activityWatch_.announcementsHeard(); }

  // Forced closing; on when the guard is made.
  void setClosing(bool on) { closing_ = on; }
  bool closing() const { return closing_; }

  // The aggression, 5 to 100 (90 when the guard is made), and the tick
  // interval in milliseconds it asks for: 105 - aggression.
  void setAggression(int aggression) { aggression_ = aggression; }
  int aggression() const { return aggression_; }
  int tickInterval() const;

 private:
  struct ConnectionHash {
    std::size_t operator()(const Connection& connection) const;
  };

  // Narrows announcements to the blocked ranges when they changed.
  void narrowAnnouncements();
  void announced(const AnnouncedConnection& connection) override;
  void lost() override;
  // Closes the sockets with exactly these ends when the remote is blocked.
  void closeAnnounced(std::uint32_t localAddress, std::uint16_t localPort,
                      std::uint32_t remoteAddress, std::uint16_t remotePort);
  void close(const Connection& connection, const BlockEntry& entry);

  ConnectionTable& table_;
  const BlockTable& blocks_;
  GuardListener& listener_;
  std::function<void()> letEventsRun_;
  ActivityWatch activityWatch_;
  BlockMatchIndex index_;
  bool watching_ = false;
  // The block list's revision and ranges the announcements were last
  // narrowed to.
  std::optional<std::uint64_t> narrowedRevision_;
  std::vector<RemoteRange> narrowedTo_;
  bool closing_ = true;
  int aggression_ = 90;
  // Refusals already told: those of the previous scan, and this scan's.
  // Keeping only what the last scan saw lets the set forget ended connections.
  std::unordered_set<Connection, ConnectionHash> refusedBefore_, refusedNow_;
  // Reused by every scan so that a scan allocates only when the table grows.
  std::vector<Connection> connections_;
  std::vector<int> slots_;
  // The same for announcements, which may come while a scan lets events run.
  std::vector<Connection> announcedFound_;
  std::vector<int> announcedSlots_;
};

}  // namespace hedgerow
