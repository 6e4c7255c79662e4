// The Qt binding against the Ui and controls contracts, on the offscreen
// platform inside the test program's QApplication.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>

#include "platform/controls_contract.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/qt_ui.h"
#include "platform/ui_contract.h"

namespace hedgerow {
namespace {

struct QtUiHarness {
  QtUiHarness() {
    qt.whileMessageBoxOpen = [this](QMessageBox& box) {
      if (auto run = std::exchange(whileOpen_, nullptr)) run();
      box.button(QMessageBox::Ok)->click();
    };
  }
  ~QtUiHarness() {
    // Forms leave their windows to the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  Ui& ui() { return qt; }
  void letTimePass(int milliseconds) { QTest::qWait(milliseconds); }
  void passTimeWithoutEvents(int milliseconds) { QThread::msleep(milliseconds); }
  void whileNextMessageBoxOpen(std::function<void()> whileOpen) {
    whileOpen_ = std::move(whileOpen);
  }
  std::string activeWindowTitle() {
    const QWidget* active = QApplication::activeWindow();
    return active ? fromQString(active->windowTitle()) : std::string();
  }

  QtUi qt;

 private:
  std::function<void()> whileOpen_;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Qt, UiContract, QtUiHarness);
INSTANTIATE_TYPED_TEST_SUITE_P(Qt, ControlsContract, QtUiHarness);

}  // namespace hedgerow
