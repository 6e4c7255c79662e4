// The tray binding: Qt's activations as mouse message numbers, the record's
// tip and icon, and the window menu that stands in for the system menu.
#include "platform/qt/qt_notify_icon.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QTest>
#include <cstring>
#include <string>
#include <vector>

namespace hedgerow {
namespace {

// Builds a record with the program icon and a tip field first filled with spaces. The tip and a
// NUL after it are copied in, capped at the field's 64 bytes, so a tip of 64 or more characters
// leaves no NUL in the field.
NotifyIconData recordWithTip(const std::string& tip) {
  NotifyIconData data;
  data.hIcon = ImageId::Icon;
  data.szTip.fill(' ');
  const std::string withNul = tip + '\0';
  // For an empty tip only the NUL is copied, leaving 63 spaces after it. For 70 'x' the cap stops
  // the copy at 64 'x' and no NUL.
  std::memcpy(data.szTip.data(), withNul.data(), std::min<std::size_t>(withNul.size(), 64));
  return data;
}

// Each Qt activation reason must become the pair of mouse message numbers a real click of that
// kind would send, press first and release second; Unknown sends nothing.
TEST(QtNotifyIcon, ActivationsBecomeTheMouseMessagesOfARealClick) {
  struct Case {
    QSystemTrayIcon::ActivationReason reason;
    std::vector<std::uint32_t> messages;
  };
  const Case cases[] = {
      {QSystemTrayIcon::Trigger, {0x0201, 0x0202}},
      {QSystemTrayIcon::DoubleClick, {0x0203, 0x0202}},
      {QSystemTrayIcon::Context, {0x0204, 0x0205}},
      {QSystemTrayIcon::MiddleClick, {0x0207, 0x0208}},
      {QSystemTrayIcon::Unknown, {}},
  };
  // One icon serves every case; the handler is replaced on each pass so seen only holds that
  // case's messages.
  QtNotifyIcon icon;
  for (const Case& c : cases) {
    std::vector<std::uint32_t> seen;
    icon.onCallbackMessage = [&](std::uint32_t message) { seen.push_back(message); };
    icon.activate(c.reason);
    EXPECT_EQ(seen, c.messages) << c.reason;
  }
  // A double click arrives from Qt as Trigger, then DoubleClick.
  std::vector<std::uint32_t> seen;
  icon.onCallbackMessage = [&](std::uint32_t message) { seen.push_back(message); };
  // Emitting the tray icon's activated signal, rather than calling activate, checks that the
  // signal is connected. trayIcon() hands out a const reference, hence the const_cast.
  emit const_cast<QSystemTrayIcon&>(icon.trayIcon()).activated(QSystemTrayIcon::Trigger);
  emit const_cast<QSystemTrayIcon&>(icon.trayIcon()).activated(QSystemTrayIcon::DoubleClick);
  // Trigger's pair comes first, then DoubleClick's pair, four messages in all.
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x0201, 0x0202, 0x0203, 0x0202}));
}

// NIM_ADD shows the icon, NIM_MODIFY replaces the tip and NIM_DELETE hides it. The tip is read
// from the field only up to its NUL.
TEST(QtNotifyIcon, RecordSetsTipUpToItsNulAndIconAndShowsUntilDeleted) {
  QtNotifyIcon icon;
  icon.Shell_NotifyIconA(NIM_ADD, recordWithTip(""));
  EXPECT_TRUE(icon.trayIcon().isVisible());
  EXPECT_EQ(icon.trayIcon().toolTip(), "");
  EXPECT_FALSE(icon.trayIcon().icon().isNull());

  icon.Shell_NotifyIconA(NIM_MODIFY, recordWithTip("Hedgerow v2.0 alpha"));
  EXPECT_EQ(icon.trayIcon().toolTip(), "Hedgerow v2.0 alpha");
  // A tip that fills the field shows its first 63 characters.
  icon.Shell_NotifyIconA(NIM_MODIFY, recordWithTip(std::string(70, 'x')));
  // The field holds 64 'x' and no NUL, yet only 63 show, so the binding never reads past the
  // field's 63rd character.
  EXPECT_EQ(icon.trayIcon().toolTip(), QString(63, 'x'));

  icon.Shell_NotifyIconA(NIM_DELETE, recordWithTip(""));
  EXPECT_FALSE(icon.trayIcon().isVisible());
}

// Counts close events and accepts each one, so closing the host behaves as for any widget.
class HostProbe : public QWidget {
 public:
  int closes = 0;

 protected:
  void closeEvent(QCloseEvent* event) override {
    ++closes;
    event->accept();
  }
};

TEST(QtNotifyIcon, SystemMenuRestoresMinimisesAndClosesTheHostNormally) {
  QtNotifyIcon icon;
  HostProbe host;
  icon.setHostWindow(&host);
  host.show();
  QMenu& menu = icon.systemMenu();
  const QList<QAction*> actions = menu.actions();
  ASSERT_EQ(actions.size(), 4);
  EXPECT_EQ(actions[0]->text(), "&Restore");
  EXPECT_EQ(actions[1]->text(), "Mi&nimize");
  EXPECT_TRUE(actions[2]->isSeparator());
  EXPECT_EQ(actions[3]->text(), "&Close");

  // Showing the menu sets which actions are enabled from the host's state at that moment.
  icon.showSystemMenu(Point{10, 20});
  EXPECT_TRUE(menu.isVisible());
  EXPECT_FALSE(actions[0]->isEnabled());  // already shown normally
  EXPECT_TRUE(actions[1]->isEnabled());
  menu.hide();
  actions[1]->trigger();
  EXPECT_TRUE(host.isMinimized());

  // Once the host is hidden, Restore becomes enabled and Minimize disabled, but only when the menu
  // is shown again.
  host.hide();
  icon.showSystemMenu(Point{10, 20});
  EXPECT_TRUE(actions[0]->isEnabled());
  EXPECT_FALSE(actions[1]->isEnabled());
  menu.hide();
  actions[0]->trigger();
  EXPECT_TRUE(host.isVisible());
  EXPECT_FALSE(host.isMinimized());

  // Close goes through the host's closeEvent, so the probe counts exactly one close.
  actions[3]->trigger();
  EXPECT_EQ(host.closes, 1);
}

}  // namespace
}  // namespace hedgerow
