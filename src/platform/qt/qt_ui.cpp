/*
 * Binds the portable Ui to Qt Widgets. QtTimer keeps its enabled flag and interval itself and
 * routes both setters through apply(), the one place that starts or stops the QTimer. QtUi builds
 * forms and timers, shows modal message boxes in a nested event loop, and raises windows by title.
 */
#include "platform/qt/qt_ui.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include "platform/qt/qt_form_view.h"
#include "platform/qt/qt_images.h"
#include "platform/qt/qt_text.h"

namespace hedgerow {

QtTimer::QtTimer() {
  // The guard's interval is how long a blocked connection may live; a coarse
  // timer may stretch it by 5 % to batch wake-ups.
  timer_.setTimerType(Qt::PreciseTimer);
  // The handler is copied before the call, so onTimer may be replaced from inside it without
  // destroying the function that is running.
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (auto handler = onTimer) handler();
  });
}

void QtTimer::setEnabled(bool enabled) {
  // Repeating the current state returns at once, so enabling a timer that is already enabled does
  // not restart its wait.
  if (enabled == enabled_) return;
  enabled_ = enabled;
  apply();
}

void QtTimer::setInterval(int milliseconds) {
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  apply();
}

void QtTimer::apply() {
  // Example: a timer enabled with interval 0 stays stopped, and a later setInterval(250) starts
  // it.
  if (!enabled_ || interval_ <= 0) {
    timer_.stop();
    return;
  }
  // Setting the interval, like enabling, starts the wait afresh.
  timer_.start(interval_);
}

std::unique_ptr<FormView> QtUi::createForm(const FormSpec& layoutSpec) {
  return std::make_unique<QtFormView>(layoutSpec);
}

std::unique_ptr<Timer> QtUi::createTimer() {
  return std::make_unique<QtTimer>();
}

void QtUi::messageBox(const std::string& text, const std::string& title, MessageIcon icon) {
  QMessageBox::Icon shown = QMessageBox::NoIcon;
  switch (icon) {
    case MessageIcon::Information:
      shown = QMessageBox::Information;
      break;
    case MessageIcon::Exclamation:
      shown = QMessageBox::Warning;
      break;
    case MessageIcon::Critical:
      shown = QMessageBox::Critical;
      break;
    case MessageIcon::None:
      break;
  }
  QMessageBox box(shown, toQString(title), toQString(text), QMessageBox::Ok);
  // Plain text, so markup-like characters in the message are shown as typed.
  box.setTextFormat(Qt::PlainText);
  box.setWindowIcon(programIcon());
  if (whileMessageBoxOpen) {
    // Posted with a zero delay, it runs once exec() has started the box's loop; tying it to box
    // drops the call if the box is gone first.
    QTimer::singleShot(0, &box, [this, &box] { whileMessageBoxOpen(box); });
  }
  box.exec();
}

void QtUi::doEvents() {
  QCoreApplication::processEvents();
}

void QtUi::activateWindowByTitle(const std::string& title) {
  const QString wanted = toQString(title);
  // Hidden windows are skipped, and only the first visible exact match is raised; no match does
  // nothing.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && window->windowTitle() == wanted) {
      window->raise();
      window->activateWindow();
      return;
    }
  }
}

}  // namespace hedgerow
