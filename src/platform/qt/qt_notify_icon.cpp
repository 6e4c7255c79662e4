/*
 * Presents the program's notification icon through QSystemTrayIcon. Shell_NotifyIconA adds,
 * modifies or removes the icon from a NotifyIconData record. mouseMessagesFor turns Qt's
 * activations into lists of mouse message numbers, which are passed one by one to
 * onCallbackMessage. showSystemMenu enables Restore, Minimize and Close from the host window's
 * state, then pops up the menu whose actions act on that window.
 */
#include "platform/qt/qt_notify_icon.h"

#include <QCursor>
#include <algorithm>
#include <string>

#include "platform/qt/qt_images.h"
#include "platform/qt/qt_text.h"

namespace hedgerow {

QtNotifyIcon::QtNotifyIcon()
    : restore_(menu_.addAction(QStringLiteral("&Restore"))),
      minimize_(menu_.addAction(QStringLiteral("Mi&nimize"))) {
  menu_.addSeparator();
  close_ = menu_.addAction(QStringLiteral("&Close"));
  QFont bold = close_->font();
  bold.setBold(true);
  close_->setFont(bold);

  QObject::connect(&icon_, &QSystemTrayIcon::activated,
                   [this](QSystemTrayIcon::ActivationReason reason) { activate(reason); });
  QObject::connect(restore_, &QAction::triggered, [this] {
    // host_ is a QPointer, so it reads null once the window is deleted, and each action then does
    // nothing.
    if (!host_) return;
    host_->setWindowState(host_->windowState() & ~Qt::WindowMinimized);
    host_->show();
    host_->raise();
    host_->activateWindow();
  });
  QObject::connect(minimize_, &QAction::triggered, [this] {
    if (host_) host_->setWindowState(host_->windowState() | Qt::WindowMinimized);
  });
  // A normal close: the window's own close handler saves the files.
  QObject::connect(close_, &QAction::triggered, [this] {
    if (host_) host_->close();
  });
}

QtNotifyIcon::~QtNotifyIcon() {
  icon_.hide();
}

std::vector<std::uint32_t> QtNotifyIcon::mouseMessagesFor(
    QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      return {0x0201, 0x0202};
    case QSystemTrayIcon::DoubleClick:
      // Qt has already reported the first click of the pair as Trigger.
      return {0x0203, 0x0202};
    case QSystemTrayIcon::Context:
      return {0x0204, 0x0205};
    case QSystemTrayIcon::MiddleClick:
      return {0x0207, 0x0208};
    case QSystemTrayIcon::Unknown:
      break;
  }
  return {};
}

void QtNotifyIcon::activate(QSystemTrayIcon::ActivationReason reason) {
  // Each number is delivered in order, and the empty list for Unknown delivers nothing.
  for (std::uint32_t message : mouseMessagesFor(reason)) {
    if (auto handler = onCallbackMessage) handler(message);
  }
}

bool QtNotifyIcon::Shell_NotifyIconA(std::uint32_t message, const NotifyIconData& data) {
  if (message == NIM_DELETE) {
    icon_.hide();
    return true;
  }
  if (message != NIM_ADD && message != NIM_MODIFY) return false;
  // A tip that fills the field has no NUL; the shell shows 63 characters then.
  const auto end = std::find(data.szTip.begin(), data.szTip.end() - 1, '\0');
  icon_.setToolTip(toQString(std::string(data.szTip.begin(), end)));
  icon_.setIcon(QIcon(pixmapFor(data.hIcon)));
  if (message == NIM_ADD) icon_.show();
  // Add and modify report success only where a system tray exists, though the tip and image are
  // set either way.
  return available();
}

bool QtNotifyIcon::available() const {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

Point QtNotifyIcon::GetCursorPos() {
  const QPoint at = QCursor::pos();
  return Point{at.x(), at.y()};
}

void QtNotifyIcon::updateMenu() {
  // Restore is offered when the window is hidden or minimised, and Minimize only when it is shown
  // normally. All three actions are disabled once the window is gone.
  const bool shownNormally = host_ && host_->isVisible() && !host_->isMinimized();
  restore_->setEnabled(host_ && !shownNormally);
  minimize_->setEnabled(shownNormally);
  close_->setEnabled(host_ != nullptr);
}

void QtNotifyIcon::showSystemMenu(Point at) {
  updateMenu();
  menu_.popup(QPoint(at.x, at.y));
}

}  // namespace hedgerow
