// The guard's controls on the main window, and what the guard tells it.
#include "app/main_window.h"
#include "app/texts.h"

namespace hedgerow {

void MainWindow::scanConnections() {
  guard_->scanConnections();
}

void MainWindow::startWatching() {
  const Outcome watch = guard_->watchNewConnections();
  announcementsShownHeard_ = watch.ok();
  if (watch.ok()) {
    status_->append(std::string(kWatchingAnnouncementsLine) + "\r\n");
  } else {
    status_->append(std::string(kReadingOnTicksLine) + " (" + watch.reason() + ").\r\n");
  }
}

void MainWindow::onGuardTimer() {
  guard_->tick();
  // Said only when it changes, however long announcements stay away.
  if (announcementsShownHeard_ == guard_->announcementsHeard()) return;
  announcementsShownHeard_ = !announcementsShownHeard_;
  status_->append(std::string(announcementsShownHeard_ ? kWatchingAnnouncementsLine
                                                       : kAnnouncementsStoppedLine) +
                  "\r\n");
}

// Closing follows the switch; the indicator shows the matching image.
void MainWindow::onClosingSwitched() {
  const int value = controls_.closingSwitch.value();
  guard_->setClosing(value == 1);
  showGuardState();
}

void MainWindow::showGuardState() {
  const bool on = controls_.closingSwitch.value() != 0;
  controls_.guardIndicator.setImage(on ? controls_.guardOnImage.image()
                                       : controls_.guardOffImage.image());
  // The picture alone would look the same whether or not a close can work.
  if (!on) {
    controls_.guardIndicator.setDescription(kGuardOffDescription);
  } else if (closing_.ok()) {
    controls_.guardIndicator.setDescription(kGuardOnDescription);
  } else {
    controls_.guardIndicator.setDescription(std::string(kGuardCannotCloseDescription) + " " +
                                            closing_.reason());
  }
}

void MainWindow::onAggressionChanged() {
  const int aggression = controls_.aggressionSlider.value();
  guard_->setAggression(aggression);
  controls_.aggressionLabel.setCaption(std::to_string(aggression) + "%");
  guardTimer_->setInterval(guard_->tickInterval());
}

void MainWindow::closed(const std::string& address, const std::string& profile) {
  status_->append("Connection forcefully closed on: " + address + " - " + profile + "\r\n");
  ++blockedCount_;
  controls_.blockedCount.setCaption(std::to_string(blockedCount_));
  if (!closing_.ok()) {
    // The right to close has come since (a fixed install, say).
    closing_ = Outcome::done();
    showGuardState();
  }
}

void MainWindow::refused(const std::string& address, const std::string& profile,
                         const std::string& reason, bool privilegeMissing) {
  status_->append("Could not close the connection to " + address + " - " + profile + ": " + reason +
                  "\r\n");
  if (!privilegeMissing) return;
  const std::string advice =
      platform_.connectionTable.privilegeAdvice(platform_.process.programPath());
  if (!privilegeAdviceGiven_) {
    privilegeAdviceGiven_ = true;
    status_->append(advice + "\r\n");
  }
  if (closing_.ok()) {
    closing_ = Outcome::privilegeMissing(advice);
    showGuardState();
  }
}

}  // namespace hedgerow
