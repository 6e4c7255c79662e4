// The guard's controls on the main window, and what the guard tells it.
#include "app/main_window.h"

namespace hedgerow {

void MainWindow::scanConnections() {
  guard_->scanConnections();
}

void MainWindow::onGuardTimer() {
  guard_->tick();
}

// Closing follows the switch; the indicator shows the matching image.
void MainWindow::onClosingSwitched() {
  const int value = controls_.closingSwitch.value();
  guard_->setClosing(value == 1);
  const PictureBox& shown = value != 0 ? controls_.guardOnImage : controls_.guardOffImage;
  controls_.guardIndicator.setImage(shown.image());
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
}

void MainWindow::refused(const std::string& address, const std::string& profile,
                         const std::string& reason, bool privilegeMissing) {
  status_->append("Could not close the connection to " + address + " - " + profile + ": " + reason +
                  "\r\n");
  if (privilegeMissing && !privilegeAdviceGiven_) {
    privilegeAdviceGiven_ = true;
    status_->append(platform_.connectionTable.privilegeAdvice(platform_.process.programPath()) +
                    "\r\n");
  }
}

}  // namespace hedgerow
