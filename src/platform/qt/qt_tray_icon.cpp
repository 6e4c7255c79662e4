/*
 * Presents the program's tray icon through QSystemTrayIcon. activationFor maps Qt's activations to
 * TrayActivation values, which are passed to onActivated. show and hide set the icon's image, tip
 * and visibility. showWindowMenu refreshes Restore, Minimize and Close from the host window's
 * state and pops the menu up at the cursor.
 */
#include "platform/qt/qt_tray_icon.h"

#include <QCursor>

#include "platform/qt/qt_images.h"
#include "platform/qt/qt_text.h"

namespace hedgerow {

QtTrayIcon::QtTrayIcon()
    : restore_(menu_.addAction(QStringLiteral("&Restore"))),
      minimize_(menu_.addAction(QStringLiteral("Mi&nimize"))) {
  menu_.addSeparator();
  close_ = menu_.addAction(QStringLiteral("&Close"));
  QFont bold = close_->font();
  bold.setBold(true);
  close_->setFont(bold);

  QObject::connect(&icon_, &QSystemTrayIcon::activated,
                   [this](QSystemTrayIcon::ActivationReason reason) {
                     const std::optional<TrayActivation> activation = activationFor(reason);
                     // Middle clicks and unknown reasons map to no activation and are dropped
                     // here.
                     if (!activation) return;
                     if (auto handler = onActivated) handler(*activation);
                   });
  QObject::connect(restore_, &QAction::triggered, [this] {
    // host_ reads null once the window is deleted, so each action then does nothing.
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

QtTrayIcon::~QtTrayIcon() {
  icon_.hide();
}

std::optional<TrayActivation> QtTrayIcon::activationFor(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      return TrayActivation::Click;
    case QSystemTrayIcon::DoubleClick:
      return TrayActivation::DoubleClick;
    case QSystemTrayIcon::Context:
      return TrayActivation::Context;
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
      break;
  }
  return std::nullopt;
}

bool QtTrayIcon::available() const {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTrayIcon::show(ImageId image, const std::string& tip) {
  // Tip and image are set before show, so the icon appears with both already in place.
  icon_.setToolTip(toQString(tip));
  icon_.setIcon(QIcon(pixmapFor(image)));
  icon_.show();
}

void QtTrayIcon::hide() {
  icon_.hide();
}

void QtTrayIcon::updateMenu() {
  // Restore needs a hidden or minimised window, Minimize a normally shown one, and Close any
  // existing window.
  const bool shownNormally = host_ && host_->isVisible() && !host_->isMinimized();
  restore_->setEnabled(host_ && !shownNormally);
  minimize_->setEnabled(shownNormally);
  close_->setEnabled(host_ != nullptr);
}

void QtTrayIcon::showWindowMenu() {
  updateMenu();
  // The menu opens at the cursor's current position, wherever that is when this is called.
  menu_.popup(QCursor::pos());
}

}  // namespace hedgerow
