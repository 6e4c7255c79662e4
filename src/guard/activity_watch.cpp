#include "guard/activity_watch.h"

#include <utility>

namespace hedgerow {

ActivityWatch::ActivityWatch(ConnectionTable& table, std::function<void()> scan,
                             std::function<Clock::time_point()> now)
    : table_(table), scan_(std::move(scan)), now_(std::move(now)) {}

void ActivityWatch::tick() {
  const ConnectionActivity now = table_.activity();
  const bool announced = announcedSinceTick_;
  announcedSinceTick_ = false;
  const bool watching = announcementsCome_;
  // While announcements come, only an open they did not tell of matters: a
  // close needs no closing.
  const bool moved =
      watching ? (now.activeOpens != last_.activeOpens || now.passiveOpens != last_.passiveOpens) &&
                     !announced
               : now != last_;
  const bool scan = rescanPending_ || moved || (watching && now_() - lastScan_ >= kSweepInterval);
  // Recorded before the scan: the scan lets window events run, and a tick
  // that comes due then must compare with this reading, not scan again.
  last_ = now;
  if (!scan) return;
  rescanPending_ = false;
  if (watching) lastScan_ = now_();
  scan_();
}

}  // namespace hedgerow
