#include "guard/activity_watch.h"

#include <utility>

namespace hedgerow {

ActivityWatch::ActivityWatch(ConnectionTable& table, std::function<void()> scan,
                             std::function<Clock::time_point()> now)
    : table_(table), scan_(std::move(scan)), now_(std::move(now)) {}

void ActivityWatch::setAnnouncementsNarrowed(bool narrowed) {
  if (narrowed && !narrowed_) {
    // The first check comes one interval on: the watch was just seen to work.
    heard_ = true;
    lastCheck_ = now_();
  }
  narrowed_ = narrowed;
}

void ActivityWatch::tick() {
  const bool announced = announcedSinceTick_;
  announcedSinceTick_ = false;
  const bool watching = announcementsCome_;
  const bool narrowed = watching && narrowed_;
  if (narrowed && now_() - lastCheck_ >= kCheckInterval) {
    lastCheck_ = now_();
    const bool heard = table_.checkAnnouncements().ok();
    // Whatever opened since they stopped was not announced.
    if (heard_ && !heard) rescanPending_ = true;
    heard_ = heard;
  }
  bool moved = false;
  if (!narrowed || !heard_) {
    const ConnectionActivity now = table_.activity();
    // While every new connection is announced, only an open they did not
    // tell of matters: a close needs no closing.
    moved = watching && !narrowed ? (now.activeOpens != last_.activeOpens ||
                                     now.passiveOpens != last_.passiveOpens) &&
                                        !announced
                                  : now != last_;
    // Recorded before the scan: the scan lets window events run, and a tick
    // that comes due then must compare with this reading, not scan again.
    last_ = now;
  }
  const bool scan = rescanPending_ || moved || (watching && now_() - lastScan_ >= kSweepInterval);
  if (!scan) return;
  rescanPending_ = false;
  if (watching) lastScan_ = now_();
  scan_();
}

}  // namespace hedgerow
