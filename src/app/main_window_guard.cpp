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
  const int value = view_->checkBox("Check2").value();
  guard_->setClosing(value == 1);
  const PictureBox& shown = view_->picture(value != 0 ? "Picture8" : "Picture10");
  view_->picture("Picture9").setImage(shown.image());
}

void MainWindow::onAggressionChanged() {
  const int aggression = view_->slider("Slider1").value();
  guard_->setAggression(aggression);
  view_->label("Label2").setCaption(std::to_string(aggression) + "%");
  guardTimer_->setInterval(guard_->tickInterval());
}

void MainWindow::closed(const std::string& address, const std::string& profile) {
  status_->append("Connection forcefully closed on: " + address + " - " + profile + "\r\n");
  ++blockedCount_;
  view_->label("Label6(2)").setCaption(std::to_string(blockedCount_));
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
