// How Qt shows a message box and runs queued events; the rest of Ui is in
// the contract suite.
#include "platform/qt/qt_ui.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

namespace hedgerow {
namespace {

// A hook runs while the box is open and checks it. The text must stay plain, so the markup and the
// UTF-8 bytes arrive literally. The timer must tick more than twice within 2000 ms. Clicking the
// single OK button then ends the box.
TEST(QtUi, MessageBoxHasItsTextTitleIconAndOneOkWhileTimersKeepRunning) {
  QtUi ui;
  auto timer = ui.createTimer();
  int ticks = 0;
  timer->onTimer = [&] { ++ticks; };
  timer->setInterval(5);
  timer->setEnabled(true);

  struct Case {
    MessageIcon icon;
    QMessageBox::Icon shown;
  };
  // Exclamation is the one entry whose Qt icon has a different name: Warning.
  const Case cases[] = {{MessageIcon::None, QMessageBox::NoIcon},
                        {MessageIcon::Information, QMessageBox::Information},
                        {MessageIcon::Exclamation, QMessageBox::Warning},
                        {MessageIcon::Critical, QMessageBox::Critical}};
  for (const Case& c : cases) {
    int seen = 0;
    ui.whileMessageBoxOpen = [&](QMessageBox& box) {
      ++seen;
      EXPECT_EQ(
          box.text(),
          QString::fromUtf8("Range added.\r\nIt takes effect at the next start: <b>\xC3\xA9</b>"));
      EXPECT_EQ(box.textFormat(), Qt::PlainText);
      EXPECT_EQ(box.windowTitle(), "Hedgerow");
      EXPECT_EQ(box.icon(), c.shown);
      ASSERT_EQ(box.buttons().size(), 1);
      EXPECT_EQ(box.standardButton(box.buttons().first()), QMessageBox::Ok);
      const int before = ticks;
      // qWaitFor keeps the event loop running. With a 5 ms interval, three ticks fit well within
      // the limit unless the box blocks timers.
      EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > before + 2; }, 2000))
          << "timers stop while the box is open";
      box.buttons().first()->click();
    };
    ui.messageBox("Range added.\r\nIt takes effect at the next start: <b>\xC3\xA9</b>", "Hedgerow",
                  c.icon);
    // The hook ran once, so messageBox returned only after the box was shown and closed.
    EXPECT_EQ(seen, 1);
  }
}

TEST(QtUi, DoEventsRunsPendingEvents) {
  QtUi ui;
  bool ran = false;
  // A queued call runs only when pending events are processed, so ran can only turn true inside
  // doEvents.
  QMetaObject::invokeMethod(
      qApp, [&] { ran = true; }, Qt::QueuedConnection);
  ui.doEvents();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace hedgerow
