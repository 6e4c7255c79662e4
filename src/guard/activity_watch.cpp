#include "guard/activity_watch.h"

#include <utility>

namespace hedgerow {

ActivityWatch::ActivityWatch(ConnectionTable& table, std::function<void()> scan,
                             std::function<Clock::time_point()> now)
    : table_(table), scan_(std::move(scan)), now_(std::move(now)) {}

void ActivityWatch::tick() {
  const ConnectionActivity now = table_.activity();
  const bool moved = now != last_;
  const bool announced = announcedSinceTick_;
  announcedSinceTick_ = false;
  bool scan = rescanPending_ || (moved && !(announcementsCome_ && announced));
  if (announcementsCome_ && !scan) scan = now_() - lastScan_ >= kSweepInterval;
  // Recorded before the scan: the scan lets window events run, and a tick
  // that comes due then must compare with this reading, not scan again.
  last_ = now;
  if (!scan) return;
  rescanPending_ = false;
  if (announcementsCome_) lastScan_ = now_();
  scan_();
}

}  // namespace hedgerow
