// The main window on real widgets: its layout as the user sees it, the View
// menu, minimising with and without a notification area, and restoring.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <memory>

#include "app/main_window.h"
#include "app/main_window_layout.h"
#include "fakes/fake_platform.h"
#include "platform/qt/qt_form_view.h"
#include "platform/qt/qt_tray_icon.h"
#include "platform/qt/qt_ui.h"

namespace hedgerow {
namespace {

// The client widget sits just under the menu bar at 281 by 214, and the host grows by the menu
// height. Equal minimum and maximum sizes fix the size.
TEST(MainWindowLayoutOnQt, ClientAreaIsExactBelowTheMenuBarAndCentred) {
  QtFormView view(mainWindowLayout());
  view.window().show();
  HostWindow* host = view.host();
  const int menuHeight = host->menuBar()->height();
  EXPECT_GT(menuHeight, 0);
  EXPECT_EQ(host->client()->geometry(), QRect(0, menuHeight, 281, 214));
  EXPECT_EQ(host->size(), QSize(281, 214 + menuHeight));
  EXPECT_EQ(host->minimumSize(), host->maximumSize());

  const Qt::WindowFlags flags = host->windowFlags();
  // A top-level window with a minimise button and no maximise button.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(host->windowTitle(), "Hedgerow v1.95");
  EXPECT_FALSE(host->windowIcon().isNull());

  const QRect screen = host->screen()->availableGeometry();
  // Allows up to 2 pixels of Manhattan distance between the window's centre and the centre of the
  // available screen area.
  EXPECT_LE((host->geometry().center() - screen.center()).manhattanLength(), 2);
}

TEST(MainWindowLayoutOnQt, EveryControlHasItsRectangleCaptionBoldnessAndInitialState) {
  QtFormView view(mainWindowLayout());
  // Image holders are skipped; every other control is looked up by name and must match its layout
  // rectangle and boldness, and labels their caption.
  for (const ControlSpec& c : mainWindowLayout().controls) {
    if (c.kind == ControlKind::ImageHolder) continue;
    QWidget* widget = view.widget(c.name);
    ASSERT_NE(widget, nullptr) << c.name;
    EXPECT_EQ(widget->geometry(), QRect(c.rect.left, c.rect.top, c.rect.width, c.rect.height))
        << c.name;
    EXPECT_EQ(widget->font().bold(), c.bold) << c.name;
    // The caption is checked only when the widget is a QLabel and the layout calls it a label.
    if (auto* label = qobject_cast<QLabel*>(widget); label && c.kind == ControlKind::Label) {
      EXPECT_EQ(label->text().toStdString(), c.caption) << c.name;
    }
  }
  // Each check binds the controls afresh over the same view.
  EXPECT_EQ(bindMainWindowControls(view).addressCount.caption(), "0");
  EXPECT_EQ(bindMainWindowControls(view).aggressionLabel.caption(), "90%");
  EXPECT_TRUE(qobject_cast<QCheckBox*>(view.widget("closingSwitch"))->isChecked());
  EXPECT_EQ(qobject_cast<QCheckBox*>(view.widget("closingSwitch"))->text(), "Block banned IPs.");
  EXPECT_FALSE(qobject_cast<QCheckBox*>(view.widget("launchMinimisedBox"))->isChecked());
  EXPECT_EQ(qobject_cast<QCheckBox*>(view.widget("launchMinimisedBox"))->text(), "Lanch Minimzed");
  auto* slider = qobject_cast<QSlider*>(view.widget("aggressionSlider"));
  EXPECT_EQ(slider->orientation(), Qt::Horizontal);
  EXPECT_EQ(slider->value(), 90);
  EXPECT_EQ(bindMainWindowControls(view).statusPane.text(), "");
  EXPECT_EQ(bindMainWindowControls(view).blockList.rowCount(), 0);
  EXPECT_EQ(bindMainWindowControls(view).guardOnImage.image(), ImageId::GuardOn);
  EXPECT_EQ(bindMainWindowControls(view).guardOffImage.image(), ImageId::GuardOff);
  EXPECT_FALSE(bindMainWindowControls(view).guardOnImage.isVisible());

  // Both panels are shown, the IP Ranges panel on top and opaque.
  QWidget* client = view.host()->client();
  EXPECT_TRUE(bindMainWindowControls(view).rangesView.isVisible());
  EXPECT_TRUE(bindMainWindowControls(view).statusView.isVisible());
  EXPECT_TRUE(view.widget("rangesView")->autoFillBackground());
  // The point 100,80 of the client area must hit the list or a widget inside it, which shows the
  // ranges panel is on top.
  EXPECT_TRUE(view.widget("blockList")->isAncestorOf(client->childAt(100, 80)) ||
              client->childAt(100, 80) == view.widget("blockList"));
}

TEST(MainWindowLayoutOnQt, MenusHaveTheirCaptionsAccessKeysAndSeparator) {
  QtFormView view(mainWindowLayout());
  const QList<QAction*> menus = view.host()->menuBar()->actions();
  // Three menus in the bar, matched in order against the layout's menus.
  ASSERT_EQ(menus.size(), 3);
  for (std::size_t m = 0; m < mainWindowLayout().menus.size(); ++m) {
    const MenuSpec& layoutSpec = mainWindowLayout().menus[m];
    QAction* menuAction = menus[static_cast<int>(m)];
    EXPECT_EQ(menuAction->text().toStdString(), layoutSpec.caption);
    const QList<QAction*> entries = menuAction->menu()->actions();
    ASSERT_EQ(entries.size(), static_cast<int>(layoutSpec.entries.size())) << layoutSpec.name;
    for (std::size_t e = 0; e < layoutSpec.entries.size(); ++e) {
      QAction* entry = entries[static_cast<int>(e)];
      // A caption of "-" in the layout stands for a separator; other entries must carry their
      // caption and be the very action the view hands out for that name.
      if (layoutSpec.entries[e].caption == "-") {
        EXPECT_TRUE(entry->isSeparator());
      } else {
        EXPECT_EQ(entry->text().toStdString(), layoutSpec.entries[e].caption);
        EXPECT_EQ(entry, view.qtMenuItem(layoutSpec.entries[e].name).action());
      }
    }
  }
  // "&&" shows one ampersand; "&S" is the access key.
  EXPECT_EQ(QKeySequence::mnemonic(view.qtMenuItem("statusViewItem").action()->text()),
            QKeySequence(Qt::ALT | Qt::Key_S));
}

// MainWindow over the real windowing, with the rest of the platform in memory.
class MainWindowOnQt : public ::testing::Test {
 protected:
  // The flag picks the tray handed to the platform in SetUp: the fake tray when true, the Qt tray
  // otherwise.
  explicit MainWindowOnQt(bool fakeTray = false) : fakeTray_(fakeTray) {}
  void SetUp() override {
    TrayIcon& tray = fakeTray_ ? static_cast<TrayIcon&>(fakes_.trayIcon) : qtTray_;
    // The platform takes the real Qt UI, the chosen tray and fakes for everything else. MainWindow
    // is built over it and the block table, then started, so every test begins after start-up.
    platform_ = std::make_unique<Platform>(Platform{ui_, fakes_.process, fakes_.files,
                                                    fakes_.connectionTable, tray, fakes_.opener,
                                                    fakes_.schemeRegistrar});
    form_ = std::make_unique<MainWindow>(*platform_, table_);
    form_->start();
  }
  QtFormView& view() { return static_cast<QtFormView&>(form_->view()); }

  // Declared before the members SetUp uses, with form_ last, so form_ is destroyed first while the
  // platform, UI and tray it was built over still exist.
  bool fakeTray_;
  QtUi ui_;
  QtTrayIcon qtTray_;
  fakes::FakePlatform fakes_;
  std::unique_ptr<Platform> platform_;
  BlockTable table_;
  std::unique_ptr<MainWindow> form_;
};

TEST_F(MainWindowOnQt, StartUpShowsTheWindowWithTheHeaderAndTheGuardImage) {
  EXPECT_TRUE(view().host()->isVisible());
  EXPECT_EQ(bindMainWindowControls(view()).guardIndicator.image(), ImageId::GuardOn);
  // The guard image is shown at 118 by 46 pixels.
  EXPECT_EQ(qobject_cast<QLabel*>(view().widget("guardIndicator"))->pixmap().size(),
            QSize(118, 46));
  const QString shown = qobject_cast<QPlainTextEdit*>(view().widget("statusPane"))->toPlainText();
  EXPECT_TRUE(shown.startsWith("Hedgerow v2.0 Alpha\nhttps://")) << shown.toStdString();
}

TEST_F(MainWindowOnQt, ViewMenuSwitchesPanelsThroughTheRealActions) {
  QWidget* ranges = view().widget("rangesView");
  QWidget* status = view().widget("statusView");
  EXPECT_TRUE(ranges->isVisible());
  // Triggering the status item hides the ranges panel and shows status. Triggering it again keeps
  // status shown, so the item selects rather than toggles.
  view().qtMenuItem("statusViewItem").action()->trigger();
  EXPECT_FALSE(ranges->isVisible());
  EXPECT_TRUE(status->isVisible());
  view().qtMenuItem("statusViewItem").action()->trigger();
  EXPECT_TRUE(status->isVisible());
  view().qtMenuItem("rangesViewItem").action()->trigger();
  EXPECT_TRUE(ranges->isVisible());
  EXPECT_FALSE(status->isVisible());
}

TEST_F(MainWindowOnQt, ListShowsTheTableAfterAnAddition) {
  // Adding a name and range through the window must give one row in the real list view, shown as
  // the entered text.
  ASSERT_EQ(form_->addEntryText("Evil Corporation:10.0.0.0-10.0.0.255"), AddResult::Stored);
  auto* list = qobject_cast<QListView*>(view().widget("blockList"));
  ASSERT_EQ(list->model()->rowCount(), 1);
  EXPECT_EQ(list->model()->data(list->model()->index(0, 0)).toString(),
            "Evil Corporation:10.0.0.0-10.0.0.255");
}

TEST_F(MainWindowOnQt, MinimisingWithoutANotificationAreaKeepsTheWindowReachable) {
  // Runs only where the Qt tray reports no notification area; there, minimising leaves the window
  // visible, so the user can still reach it.
  if (qtTray_.available()) GTEST_SKIP() << "this desktop has a notification area";
  view().window().setWindowState(WindowState::Minimized);
  EXPECT_TRUE(view().host()->isMinimized());
  EXPECT_TRUE(view().host()->isVisible());
}

class MainWindowOnQtWithTray : public MainWindowOnQt {
 protected:
  // Uses the fake tray, so activations can be sent without a desktop notification area.
  MainWindowOnQtWithTray() : MainWindowOnQt(true) {}
};

TEST_F(MainWindowOnQtWithTray, MinimiseHidesAndADoubleClickRestoresAndActivates) {
  HostWindow* host = view().host();
  view().window().setWindowState(WindowState::Minimized);
  // With a tray, minimising hides the window; a single click leaves it hidden, and only a double
  // click shows, restores and activates it.
  EXPECT_FALSE(host->isVisible());

  fakes_.trayIcon.activate(TrayActivation::Click);
  EXPECT_FALSE(host->isVisible());
  fakes_.trayIcon.activate(TrayActivation::DoubleClick);
  EXPECT_TRUE(host->isVisible());
  EXPECT_FALSE(host->isMinimized());
  EXPECT_TRUE(QTest::qWaitForWindowActive(host, 2000));
}

TEST_F(MainWindowOnQt, QtsDoubleClickOnTheRealIconBringsTheMinimisedWindowBack) {
  HostWindow* host = view().host();
  view().window().setWindowState(WindowState::Minimized);
  ASSERT_TRUE(host->isMinimized());
  // What Qt reports for a double click on the icon.
  emit qtTray_.trayIcon().activated(QSystemTrayIcon::Trigger);
  // A Trigger alone leaves the window minimised; the DoubleClick that follows restores it.
  EXPECT_TRUE(host->isMinimized());
  emit qtTray_.trayIcon().activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(host->isVisible());
  EXPECT_FALSE(host->isMinimized());
}

}  // namespace
}  // namespace hedgerow
