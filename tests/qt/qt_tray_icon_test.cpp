// The tray binding: Qt's activations as they come, the icon and tip handed to
// QSystemTrayIcon, and the window menu that stands in for the system menu.
#include "platform/qt/qt_tray_icon.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QTest>
#include <string>

#include "platform/tray_icon_contract.h"

namespace hedgerow {
namespace {

// Offscreen there is no notification area; QSystemTrayIcon still keeps what
// it was given, and that is what the harness reads.
struct QtTrayHarness {
  TrayIcon& icon() { return tray; }
  bool shown() { return tray.trayIcon().isVisible(); }
  std::string shownTip() { return tray.trayIcon().toolTip().toStdString(); }
  void click() { emitActivated(QSystemTrayIcon::Trigger); }
  // Qt reports the first click of a pair before it knows a second follows.
  void doubleClick() {
    emitActivated(QSystemTrayIcon::Trigger);
    emitActivated(QSystemTrayIcon::DoubleClick);
  }
  void contextClick() { emitActivated(QSystemTrayIcon::Context); }
  void middleClick() { emitActivated(QSystemTrayIcon::MiddleClick); }
  void emitActivated(QSystemTrayIcon::ActivationReason reason) {
    emit tray.trayIcon().activated(reason);
  }

  QtTrayIcon tray;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Qt, TrayIconContract, QtTrayHarness);

TEST(QtTrayIcon, ShowsTheProgramIconAndTheWholeTip) {
  QtTrayIcon tray;
  const std::string tip(100, 'x');
  tray.show(ImageId::Icon, tip);
  EXPECT_FALSE(tray.trayIcon().icon().isNull());
  EXPECT_EQ(tray.trayIcon().toolTip(), QString(100, 'x'));
}

class HostProbe : public QWidget {
 public:
  int closes = 0;

 protected:
  void closeEvent(QCloseEvent* event) override {
    ++closes;
    event->accept();
  }
};

TEST(QtTrayIcon, WindowMenuRestoresMinimisesAndClosesTheHostNormally) {
  QtTrayIcon tray;
  HostProbe host;
  tray.setHostWindow(&host);
  host.show();
  QMenu& menu = tray.windowMenu();
  const QList<QAction*> actions = menu.actions();
  ASSERT_EQ(actions.size(), 4);
  EXPECT_EQ(actions[0]->text(), "&Restore");
  EXPECT_EQ(actions[1]->text(), "Mi&nimize");
  EXPECT_TRUE(actions[2]->isSeparator());
  EXPECT_EQ(actions[3]->text(), "&Close");

  tray.showWindowMenu();
  EXPECT_TRUE(menu.isVisible());
  EXPECT_FALSE(actions[0]->isEnabled());  // already shown normally
  EXPECT_TRUE(actions[1]->isEnabled());
  menu.hide();
  actions[1]->trigger();
  EXPECT_TRUE(host.isMinimized());

  host.hide();
  tray.showWindowMenu();
  EXPECT_TRUE(actions[0]->isEnabled());
  EXPECT_FALSE(actions[1]->isEnabled());
  menu.hide();
  actions[0]->trigger();
  EXPECT_TRUE(host.isVisible());
  EXPECT_FALSE(host.isMinimized());

  actions[3]->trigger();
  EXPECT_EQ(host.closes, 1);
}

TEST(QtTrayIcon, WindowMenuWithoutAHostOffersNothing) {
  QtTrayIcon tray;
  tray.showWindowMenu();
  for (QAction* action : tray.windowMenu().actions()) {
    if (!action->isSeparator()) {
      EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }
  }
  tray.windowMenu().hide();
}

}  // namespace
}  // namespace hedgerow
