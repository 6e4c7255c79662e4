// The guard tick: a cheap look at the connection table's activity that runs
// the scan only when something changed.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/connection_table.h"

namespace hedgerow {

class ActivityWatch {
 public:
  // scan is what a tick runs when something changed. table must outlive the
  // watch.
  ActivityWatch(ConnectionTable& table, std::function<void()> scan);

  // One guard tick. Runs the scan when the activity differs from the
  // previous tick's: a connection opened (actively or passively) or the
  // number open moved. Opens are counted, so a connection that opens while
  // another closes still brings a scan. Otherwise costs one activity reading
  // and no allocation. The first tick compares with zeros.
  void tick();

  // Makes the next tick run the scan whatever the activity says: for a scan
  // whose snapshot failed, so that what it could not see is looked at again.
  void scanOnNextTick() { rescanPending_ = true; }

  // Connections the previous tick counted; 0 before the first tick.
  std::uint64_t lastConnectionCount() const { return last_.currentConnections; }

 private:
  ConnectionTable& table_;
  std::function<void()> scan_;
  ConnectionActivity last_{};
  bool rescanPending_ = false;
};

}  // namespace hedgerow
