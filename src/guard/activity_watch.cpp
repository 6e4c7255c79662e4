#include "guard/activity_watch.h"

#include <utility>

namespace hedgerow {

ActivityWatch::ActivityWatch(ConnectionTable& table, std::function<void()> scan)
    : table_(table), scan_(std::move(scan)) {}

void ActivityWatch::tick() {
  const ConnectionActivity now = table_.activity();
  if (now == last_ && !rescanPending_) return;
  rescanPending_ = false;
  // Recorded before the scan: the scan lets window events run, and a tick
  // that comes due then must compare with this reading, not scan again.
  last_ = now;
  scan_();
}

}  // namespace hedgerow
