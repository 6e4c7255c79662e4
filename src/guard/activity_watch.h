// The guard tick: a cheap look at the connection table's activity that runs
// the scan only when something changed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/connection_table.h"

namespace hedgerow {

class ActivityWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // scan is what a tick runs when something changed. table must outlive the
  // watch. now tells the time (tests give their own).
  ActivityWatch(ConnectionTable& table, std::function<void()> scan,
                std::function<Clock::time_point()> now = Clock::now);

  // One guard tick. Runs the scan when the activity differs from the
  // previous tick's: a connection opened (actively or passively) or the
  // number open moved. Opens are counted, so a connection that opens while
  // another closes still brings a scan. Otherwise costs one activity reading
  // and no allocation. The first tick compares with zeros.
  void tick();

  // Makes the next tick run the scan whatever the activity says: for a scan
  // whose snapshot failed, so that what it could not see is looked at again.
  void scanOnNextTick() { rescanPending_ = true; }

  // While new connections are announced as they open, a scan only catches
  // what the announcements missed. Then a tick scans when a connection
  // opened and no announcement came since the previous tick (they may have
  // stopped: tracking switched off), but not for a close, which needs no
  // closing; and at least every kSweepInterval whatever it says.
  void setAnnouncementsCome(bool come) { announcementsCome_ = come; }
  void noteAnnouncement() { announcedSinceTick_ = true; }
  static constexpr std::chrono::milliseconds kSweepInterval{2000};

  // While announcements are narrowed to connections that could be blocked,
  // an open without one tells nothing, and the activity is not even read:
  // a tick scans only when due (sweep, lost announcements, a failed read).
  // Every kCheckInterval it asks the table whether they still come; when
  // they stopped, it scans at once and then on every change of the activity
  // (as without announcements) until they come again.
  void setAnnouncementsNarrowed(bool narrowed);
  static constexpr std::chrono::milliseconds kCheckInterval{500};
  // Whether announcements were last heard to come (true until a check says
  // otherwise).
  bool announcementsHeard() const { return heard_; }

  // Connections the last reading of the activity counted; 0 before the
  // first tick.
  std::uint64_t lastConnectionCount() const { return last_.currentConnections; }

 private:
  ConnectionTable& table_;
  std::function<void()> scan_;
  std::function<Clock::time_point()> now_;
  ConnectionActivity last_{};
  bool rescanPending_ = false;
  bool announcementsCome_ = false;
  bool announcedSinceTick_ = false;
  bool narrowed_ = false;
  bool heard_ = true;
  Clock::time_point lastScan_{};
  Clock::time_point lastCheck_{};
};

}  // namespace hedgerow
