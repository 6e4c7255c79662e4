// Timers, message boxes and window activation over Qt.
#include "platform/qt/qt_ui.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>

#include "app/main_window_layout.h"

namespace hedgerow {
namespace {

TEST(QtTimer, FiresOnlyWhileEnabledWithAPositiveInterval) {
  QtUi ui;
  auto timer = ui.createTimer();
  int ticks = 0;
  timer->onTimer = [&] { ++ticks; };
  timer->setInterval(5);
  QTest::qWait(30);
  EXPECT_EQ(ticks, 0);  // created disabled

  timer->setEnabled(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 2000));

  timer->setInterval(0);
  const int atZero = ticks;
  QTest::qWait(30);
  EXPECT_EQ(ticks, atZero);
  EXPECT_TRUE(timer->enabled());

  timer->setInterval(5);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > atZero; }, 2000));
  timer->setEnabled(false);
  const int stopped = ticks;
  QTest::qWait(30);
  EXPECT_EQ(ticks, stopped);
  EXPECT_EQ(timer->interval(), 5);
}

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
      EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > before + 2; }, 2000))
          << "timers stop while the box is open";
      box.buttons().first()->click();
    };
    ui.messageBox("Range added.\r\nIt takes effect at the next start: <b>\xC3\xA9</b>", "Hedgerow",
                  c.icon);
    EXPECT_EQ(seen, 1);
  }
}

TEST(QtUi, DoEventsRunsPendingEvents) {
  QtUi ui;
  bool ran = false;
  QMetaObject::invokeMethod(
      qApp, [&] { ran = true; }, Qt::QueuedConnection);
  ui.doEvents();
  EXPECT_TRUE(ran);
}

TEST(QtUi, ActivatesTheShownWindowWithTheTitle) {
  QtUi ui;
  FormSpec other;
  other.name = "Other";
  other.caption = "Something else";
  other.clientWidth = 50;
  other.clientHeight = 50;
  auto main = ui.createForm(mainWindowLayout());
  auto second = ui.createForm(other);
  main->window().show();
  second->window().show();
  QWidget* target = QApplication::topLevelWidgets().value(0);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == kMainCaption) target = w;
  }
  second->window().close();
  ui.activateWindowByTitle(kMainCaption);
  EXPECT_TRUE(QTest::qWaitForWindowActive(target, 2000));
  EXPECT_EQ(QApplication::activeWindow(), target);
}

}  // namespace
}  // namespace hedgerow
