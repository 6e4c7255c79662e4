// The windowing system over Qt Widgets. Needs a QApplication; everything runs
// on its thread.
#pragma once

#include <QTimer>
#include <functional>
#include <memory>

#include "platform/ui.h"

class QMessageBox;

namespace hedgerow {

// A window timer. An interval of 0 or less keeps it from firing, as a window
// timer with no interval does.
class QtTimer : public Timer {
 public:
  QtTimer();
  void setEnabled(bool enabled) override;
  bool enabled() const override { return enabled_; }
  void setInterval(int milliseconds) override;
  int interval() const override { return interval_; }

 private:
  void apply();

  QTimer timer_;
  bool enabled_ = false;
  int interval_ = 0;
};

class QtUi : public Ui {
 public:
  std::unique_ptr<FormView> createForm(const FormSpec& layoutSpec) override;
  std::unique_ptr<Timer> createTimer() override;
  // Runs a nested event loop until the user presses OK; timers keep firing.
  void messageBox(const std::string& text, const std::string& title, MessageIcon icon) override;
  void doEvents() override;
  void activateWindowByTitle(const std::string& title) override;

  // For tests: runs once each message box is open, from inside its event
  // loop; closing the box there ends messageBox().
  std::function<void(QMessageBox&)> whileMessageBoxOpen;
};

}  // namespace hedgerow
