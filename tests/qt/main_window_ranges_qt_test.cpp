// The main window's block list on real widgets and real files: a block file
// dropped on the block list, and the range dialog opened and used through its buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "fakes/fake_platform.h"
#include "platform/linux/posix_files.h"
#include "platform/qt/qt_form_view.h"
#include "platform/qt/qt_ui.h"

namespace hedgerow {
namespace {

// MainWindow on the Qt binding and the real file system, everything else in
// memory. The program's own files live in a temporary directory.
class MainWindowRangesOnQt : public ::testing::Test {
 protected:
  // A temporary directory that failed to be created would leave the program's files with nowhere
  // to go, so the fixture stops here instead of starting the window.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The process directory is set before the Platform is assembled and start() runs, so whatever
    // the window reads or writes at start goes to the temporary directory.
    fakes_.process.directory = dir_.path().toStdString();
    // A message box would wait for a click: record it and close it at once.
    ui_.whileMessageBoxOpen = [this](QMessageBox& box) {
      // The text is kept before the box is accepted, so a test can print the first message it did
      // not expect.
      messages_.push_back(box.text().toStdString());
      box.accept();
    };
    // These members are declared before platform_, so they are destroyed after it. form_ is
    // declared after platform_ and table_, so it is destroyed before them.
    platform_ = std::make_unique<Platform>(Platform{ui_, fakes_.process, files_,
                                                    fakes_.connectionTable, fakes_.trayIcon,
                                                    fakes_.opener, fakes_.schemeRegistrar});
    form_ = std::make_unique<MainWindow>(*platform_, table_);
    form_->start();
    // gtest evaluates the streamed message only on failure, so front() is called only when the
    // vector is not empty.
    ASSERT_TRUE(messages_.empty()) << messages_.front();
  }
  void TearDown() override {
    // The window goes first, while messages_ and the hook that fills it still exist. The events
    // its destruction posted are then run before the next test.
    form_.reset();
    QCoreApplication::processEvents();
  }

  // The downcast relies on the window's view having been built by the Qt binding.
  QtFormView& view() { return static_cast<QtFormView&>(form_->view()); }
  QListView* list() { return qobject_cast<QListView*>(view().widget("blockList")); }
  // Reads column 0 through the view's model, so it checks what the list shows rather than what
  // table_ holds.
  std::vector<std::string> rows() {
    std::vector<std::string> shown;
    QAbstractItemModel* model = list()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      shown.push_back(model->data(model->index(row, 0)).toString().toStdString());
    }
    return shown;
  }
  // The range dialog, if one is shown.
  HostWindow* shownRangeDialog() {
    // Only a visible dialog counts, so after a confirmation this returns null even if the old
    // widget has not been deleted yet.
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->objectName() == "rangeDialog" && top->isVisible())
        return qobject_cast<HostWindow*>(top);
    }
    return nullptr;
  }

  QTemporaryDir dir_;
  QtUi ui_;
  PosixFiles files_;
  fakes::FakePlatform fakes_;
  std::unique_ptr<Platform> platform_;
  BlockTable table_;
  std::unique_ptr<MainWindow> form_;
  // Text of each message box, in the order they opened.
  std::vector<std::string> messages_;
};

// Writes a block file whose first field is its check number, 4096 minus its size.
QString writeBlockFile(const QString& path, const std::string& entries) {
  const std::string rest = "," + entries + "\r\n";
  // For the entries in the drop test, rest is 64 bytes, so the check number is 4096 - 68 = 4028
  // and the whole file is 68 bytes.
  const std::string whole = std::to_string(4096 - static_cast<int>(4 + rest.size())) + rest;
  // This holds only while the check number has exactly four digits, which is true when rest is
  // between 4 and 3092 bytes long.
  EXPECT_EQ(whole.size(), 4 + rest.size());
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  // The QFile closes when it goes out of scope at return, so the bytes are on disk before anything
  // reads the path.
  file.write(whole.data(), static_cast<qint64>(whole.size()));
  return path;
}

TEST_F(MainWindowRangesOnQt, ABlockFileDroppedOnTheListAddsItsEntriesAsRows) {
  const QString path =
      writeBlockFile(dir_.filePath("friends.p2p"),
                     "Evil Corporation:127.0.0.0-127.0.0.255,\"Lone, Host:127.9.0.1\"");
  // Drag and drop events for a QListView go to its viewport, not to the view itself.
  QWidget* target = list()->viewport();
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(path)});
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  // The enter event must be accepted, which shows the list takes file URLs before the drop is
  // sent.
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  QCoreApplication::processEvents();

  EXPECT_TRUE(messages_.empty()) << messages_.front();
  EXPECT_EQ(rows(), (std::vector<std::string>{"Evil Corporation:127.0.0.0-127.0.0.255",
                                              "Lone, Host:127.9.0.1"}));
  // The table's count matches the list, so the rows come from table_ and are not copied into the
  // widget.
  EXPECT_EQ(table_.count(), 2);

  // Dropping the same file again adds nothing new.
  QDropEvent again(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &again);
  QCoreApplication::processEvents();
  // The same two entries dropped again leave the row count unchanged, so duplicates are not stored
  // twice.
  EXPECT_EQ(list()->model()->rowCount(), 2);
}

TEST_F(MainWindowRangesOnQt, TheAddButtonOpensTheRangeDialogWhoseButtonAddsARow) {
  auto* add = qobject_cast<QPushButton*>(view().widget("addRangeButton"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->text(), "&Add New Range/Address");
  QTest::mouseClick(add, Qt::LeftButton);
  QCoreApplication::processEvents();

  HostWindow* dialog = shownRangeDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Add New IP Range");
  EXPECT_EQ(dialog->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  // The client area starts at the origin with the full 213 by 173 size, so no menu bar sits above
  // it.
  EXPECT_EQ(dialog->client()->geometry(), QRect(0, 0, 213, 173));
  // Equal minimum and maximum sizes make the dialog impossible to resize.
  EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());

  auto* name = dialog->findChild<QLineEdit*>("nameBox");
  auto* start = dialog->findChild<QLineEdit*>("firstAddressBox");
  auto* end = dialog->findChild<QLineEdit*>("lastAddressBox");
  auto* confirm = dialog->findChild<QPushButton*>("addThisRangeButton");
  ASSERT_TRUE(name && start && end && confirm);
  EXPECT_EQ(name->text(), "Evil Corporation");
  EXPECT_EQ(start->text(), "0.0.0.0");
  EXPECT_EQ(end->text(), "255.255.255.255");
  EXPECT_EQ(confirm->text(), "&Add This Range");
  EXPECT_FALSE(confirm->isDefault());
  // With neither flag set, pressing Enter in a text box does not press the confirm button.
  EXPECT_FALSE(confirm->autoDefault());

  // Tab walks the three boxes and then the button, and wraps around.
  auto nextTabStop = [](QWidget* from) {
    QWidget* next = from->nextInFocusChain();
    while (next != from && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
    return next;
  };
  EXPECT_EQ(nextTabStop(name), start);
  EXPECT_EQ(nextTabStop(start), end);
  EXPECT_EQ(nextTabStop(end), confirm);
  EXPECT_EQ(nextTabStop(confirm), name);

  // A second click shows the same dialog, typing kept.
  name->setText("Lab");
  start->setText("127.0.0.1");
  end->setText("127.0.0.9");
  QTest::mouseClick(add, Qt::LeftButton);
  QCoreApplication::processEvents();
  // The same widget pointer is returned, so a second click reuses the open dialog rather than
  // building a new one.
  EXPECT_EQ(shownRangeDialog(), dialog);
  EXPECT_EQ(name->text(), "Lab");

  QTest::mouseClick(confirm, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  // A confirmed range becomes one row of the form name:first-last.
  EXPECT_EQ(rows(), std::vector<std::string>{"Lab:127.0.0.1-127.0.0.9"});
  // Confirming also closes the dialog.
  EXPECT_EQ(shownRangeDialog(), nullptr);

  // The next dialog starts afresh.
  QTest::mouseClick(add, Qt::LeftButton);
  QCoreApplication::processEvents();
  HostWindow* fresh = shownRangeDialog();
  ASSERT_NE(fresh, nullptr);
  // The new dialog shows the default name again, not the "Lab" typed into the closed one.
  EXPECT_EQ(fresh->findChild<QLineEdit*>("nameBox")->text(), "Evil Corporation");
}

TEST_F(MainWindowRangesOnQt, DeleteRemovesTheSelectedRowLikeTheRemoveButton) {
  for (const char* entry : {"A:127.0.0.1", "B:127.0.0.2", "C:127.0.0.3"}) {
    // Each of the three entries is new, so each must report Stored.
    ASSERT_EQ(form_->addEntryText(entry), AddResult::Stored);
  }
  // Row 1 (B) is selected through the portable binding rather than Qt's selection model.
  bindMainWindowControls(view()).blockList.setSelectedIndex(1);
  list()->setFocus();
  QTest::keyClick(list(), Qt::Key_Delete);
  // Only the selected middle row is removed, and A and C keep their order.
  EXPECT_EQ(rows(), (std::vector<std::string>{"A:127.0.0.1", "C:127.0.0.3"}));
  // With nothing selected Delete does nothing.
  QTest::keyClick(list(), Qt::Key_Delete);
  // The removal left nothing selected, so the second Delete must leave two entries.
  EXPECT_EQ(table_.count(), 2);
}

TEST_F(MainWindowRangesOnQt, ControlsWithoutACaptionHaveAnAccessibleName) {
  EXPECT_EQ(list()->accessibleName(), "IP Ranges");
  EXPECT_EQ(view().host()->findChild<QSlider*>("aggressionSlider")->accessibleName(), "Aggression");
  EXPECT_EQ(view().host()->findChild<QPlainTextEdit*>("statusPane")->accessibleName(), "Status");
  // Only the presence of a name is checked for the indicator, not its wording.
  EXPECT_FALSE(view().host()->findChild<QLabel*>("guardIndicator")->accessibleName().isEmpty());

  QTest::mouseClick(qobject_cast<QPushButton*>(view().widget("addRangeButton")), Qt::LeftButton);
  QCoreApplication::processEvents();
  HostWindow* dialog = shownRangeDialog();
  ASSERT_NE(dialog, nullptr);
  for (const auto& [label, box, name] :
       {std::tuple{"nameCaption", "nameBox", "Profile Name"},
        std::tuple{"firstAddressCaption", "firstAddressBox", "Start of IP Range"},
        std::tuple{"lastAddressCaption", "lastAddressBox", "End of IP Range"}}) {
    auto* field = dialog->findChild<QLineEdit*>(box);
    EXPECT_EQ(field->accessibleName(), name);
    // The buddy ties each caption to its box, so the caption's mnemonic moves focus into the
    // field.
    EXPECT_EQ(dialog->findChild<QLabel*>(label)->buddy(), field) << label;
  }
}

}  // namespace
}  // namespace hedgerow
