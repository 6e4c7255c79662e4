// The widgets a FormSpec turns into: kinds, rectangles, fonts, window flags,
// and the events that reach the portable handlers.
#include "platform/qt/qt_form_view.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <string>
#include <vector>

#include "app/main_window_layout.h"
#include "app/range_dialog.h"

namespace hedgerow {
namespace {

// Fields not set here keep the defaults of ControlSpec.
ControlSpec control(const char* name, ControlKind kind, const char* parent, Rect rect,
                    const char* caption = "") {
  ControlSpec layoutSpec;
  layoutSpec.name = name;
  layoutSpec.kind = kind;
  layoutSpec.parent = parent;
  layoutSpec.rect = rect;
  layoutSpec.caption = caption;
  return layoutSpec;
}

// A small dialog with one control of each kind.
FormSpec dialogLayout() {
  FormSpec form;
  form.name = "Dialog";
  form.caption = "Add New IP Range";
  // The dialog's border is checked through the window flags and fixed size in the tool window
  // test.
  form.border = WindowBorder::FixedToolWindow;
  form.clientWidth = 213;
  form.clientHeight = 173;
  // Band holds Title, Name, Start and Log. Controls with an empty parent go on the widget named
  // "client", as the first test checks.
  form.controls.push_back(control("Band", ControlKind::Panel, "", {0, 0, 213, 120}));
  form.controls.push_back(control("Title", ControlKind::Label, "Band", {4, 0, 201, 17}, "Name"));
  ControlSpec name = control("Name", ControlKind::TextBox, "Band", {4, 16, 201, 21}, "Evil");
  name.font = "MS Sans Serif";
  name.fontPoints = 8.25;
  // Only Name gets a font; Title is checked to keep the default, non-bold one.
  name.bold = true;
  form.controls.push_back(name);
  form.controls.push_back(
      control("Start", ControlKind::TextBox, "Band", {4, 40, 201, 21}, "0.0.0.0"));
  form.controls.push_back(control("Log", ControlKind::MultiLineTextBox, "Band", {4, 64, 201, 50}));
  ControlSpec check = control("Check", ControlKind::CheckBox, "", {4, 122, 100, 17}, "On");
  check.value = 1;
  form.controls.push_back(check);
  ControlSpec slider = control("Slider", ControlKind::Slider, "", {104, 122, 100, 15});
  slider.minimum = 5;
  slider.maximum = 100;
  // largeChange becomes the QSlider page step, which the slider test relies on for its jump from
  // 51 to 56.
  slider.largeChange = 5;
  slider.value = 90;
  form.controls.push_back(slider);
  form.controls.push_back(control("List", ControlKind::ListBox, "", {4, 140, 100, 30}));
  form.controls.push_back(control("Ok", ControlKind::Button, "", {108, 144, 100, 25}, "Add This"));
  form.controls.push_back(control("Pic", ControlKind::PictureBox, "", {108, 140, 5, 5}));
  // An ImageHolder gets no widget of its own. It only carries an image, named by value, that a
  // PictureBox can take.
  ControlSpec holder = control("Holder", ControlKind::ImageHolder, "", {-200, -200, 118, 46});
  holder.value = static_cast<int>(ImageId::GuardOff);
  form.controls.push_back(holder);
  // Start is listed before Name although Name was added first, so the tab test can tell this order
  // from creation order.
  form.tabOrder = {"Start", "Name", "Ok"};
  return form;
}

template <typename W>
W* widgetAs(QtFormView& view, const char* name) {
  // An EXPECT rather than an ASSERT records the missing name and still returns, with null when the
  // cast fails.
  auto* widget = qobject_cast<W*>(view.widget(name));
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

// Counts calls to rowText so a test can tell how many rows the list actually read. The counter is
// mutable because rowText is const.
class Rows : public RowSource {
 public:
  int rowCount() const override { return static_cast<int>(rows.size()); }
  std::string rowText(int row) const override {
    ++reads;
    return rows[static_cast<std::size_t>(row)];
  }
  std::vector<std::string> rows;
  mutable int reads = 0;
};

TEST(QtFormView, BuildsEachKindAtItsRectangleWithItsCaptionAndState) {
  const FormSpec layoutSpec = dialogLayout();
  QtFormView view(layoutSpec);
  for (const ControlSpec& c : layoutSpec.controls) {
    QWidget* widget = view.widget(c.name);
    // An ImageHolder has no widget, so only its missing widget is checked.
    if (c.kind == ControlKind::ImageHolder) {
      EXPECT_EQ(widget, nullptr);
      continue;
    }
    ASSERT_NE(widget, nullptr) << c.name;
    EXPECT_EQ(widget->geometry(), QRect(c.rect.left, c.rect.top, c.rect.width, c.rect.height))
        << c.name;
    // An empty parent means the form's client widget.
    const QString parentName =
        c.parent.empty() ? QStringLiteral("client") : QString::fromStdString(c.parent);
    EXPECT_EQ(widget->parentWidget()->objectName(), parentName) << c.name;
  }
  EXPECT_EQ(widgetAs<QLabel>(view, "Title")->text(), "Name");
  EXPECT_EQ(view.label("Title").caption(), "Name");
  EXPECT_EQ(view.textBox("Start").text(), "0.0.0.0");
  EXPECT_EQ(widgetAs<QPushButton>(view, "Ok")->text(), "Add This");
  EXPECT_EQ(view.checkBox("Check").value(), 1);
  EXPECT_EQ(view.slider("Slider").value(), 90);
  auto* slider = widgetAs<QSlider>(view, "Slider");
  EXPECT_EQ(slider->minimum(), 5);
  EXPECT_EQ(slider->maximum(), 100);
  EXPECT_EQ(slider->pageStep(), 5);
  EXPECT_TRUE(widgetAs<QPlainTextEdit>(view, "Log")->isReadOnly());
  // The log is read-only and always shows its vertical scroll bar.
  EXPECT_EQ(widgetAs<QPlainTextEdit>(view, "Log")->verticalScrollBarPolicy(),
            Qt::ScrollBarAlwaysOn);

  const QFont font = view.widget("Name")->font();
  EXPECT_EQ(font.family(), "MS Sans Serif");
  EXPECT_DOUBLE_EQ(font.pointSizeF(), 8.25);
  EXPECT_TRUE(font.bold());
  EXPECT_FALSE(view.widget("Title")->font().bold());
}

// The rectangles were drawn for a narrower font than any stand-in here; a
// caption wider than its control is cut ("Aggression" with no colon).
TEST(QtFormView, EveryCaptionOfTheProgramsFormsFitsItsControl) {
  // Both of the program's real layouts are measured, not the small test dialog.
  for (const FormSpec* form : {&mainWindowLayout(), &rangeDialogLayout()}) {
    QtFormView view(*form);
    for (const ControlSpec& control : form->controls) {
      if (control.caption.empty()) continue;
      const QWidget* widget = view.widget(control.name);
      int needed = 0;
      if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        // Labels and check boxes are measured by their size hint, which includes the check box
        // indicator.
        needed = label->sizeHint().width();
      } else if (const auto* check = qobject_cast<const QCheckBox*>(widget)) {
        needed = check->sizeHint().width();
      } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        // A button is measured by its text's advance plus 4 pixels. Other kinds, such as text
        // boxes, have no caption to measure and are skipped.
        needed = button->fontMetrics().horizontalAdvance(button->text()) + 4;
      } else {
        continue;
      }
      EXPECT_LE(needed, control.rect.width)
          << form->name << " " << control.name << " \"" << control.caption << "\"";
    }
  }
}

TEST(QtFormView, ToolWindowHasOnlyACloseBoxAndAFixedClientArea) {
  QtFormView view(dialogLayout());
  view.window().show();
  HostWindow* host = view.host();
  const Qt::WindowFlags flags = host->windowFlags();
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  // Of the title bar buttons only the close hint is set; minimize and maximize are absent.
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(host->client()->geometry(), QRect(0, 0, 213, 173));  // no menu bar
  EXPECT_EQ(host->minimumSize(), host->maximumSize());
  // The window is exactly the client size, with no extra space for a menu.
  EXPECT_EQ(host->size(), QSize(213, 173));
  EXPECT_EQ(view.window().caption(), "Add New IP Range");
}

TEST(QtFormView, NoButtonIsTheDefaultAndTabOrderFollowsTheLayout) {
  QtFormView view(dialogLayout());
  auto* ok = widgetAs<QPushButton>(view, "Ok");
  EXPECT_FALSE(ok->isDefault());
  EXPECT_FALSE(ok->autoDefault());
  auto nextTabStop = [](QWidget* from) {
    QWidget* next = from->nextInFocusChain();
    while (next != from && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
    return next;
  };
  EXPECT_EQ(nextTabStop(view.widget("Start")), view.widget("Name"));
  // Tab goes Start, Name, Ok, following the spec's tabOrder rather than the order the widgets were
  // created in.
  EXPECT_EQ(nextTabStop(view.widget("Name")), view.widget("Ok"));
}

TEST(QtFormView, UnknownNameOrWrongKindAbortsWithTheName) {
  // The threadsafe style runs the dying statement in a freshly started child process instead of a
  // plain fork of this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        QtFormView view(dialogLayout());
        view.label("Nothing");
      },
      "Nothing");
  // Start exists but is a TextBox, so asking for it as a label must also abort and name it.
  EXPECT_DEATH(
      {
        QtFormView view(dialogLayout());
        view.label("Start");
      },
      "Start");
}

// text() returns the bytes exactly as appended, while the widget shows CR LF, a lone CR or a lone
// LF each as one line break.
TEST(QtFormView, StatusPaneKeepsBytesAndShowsEachLineEndOnce) {
  QtFormView view(dialogLayout());
  TextBox& log = view.textBox("Log");
  auto* edit = widgetAs<QPlainTextEdit>(view, "Log");
  log.setText("first\r\n");
  log.appendText("caf\xC3\xA9\r");  // CR LF split over two appends
  // The CR that ended the previous append and this leading LF form one break, not two.
  log.appendText("\nlone\rcr");
  log.appendText(" tail\n");
  EXPECT_EQ(log.text(), "first\r\ncaf\xC3\xA9\r\nlone\rcr tail\n");
  // The two-byte UTF-8 sequence is decoded for display and kept as raw bytes in text().
  EXPECT_EQ(edit->toPlainText(), QString::fromUtf8("first\ncaf\xC3\xA9\nlone\ncr tail\n"));
  log.setText("");
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(edit->toPlainText(), "");
}

TEST(QtFormView, AppendLeavesCaretAndScrollWhereTheyAreWithoutResettingTheDocument) {
  QtFormView view(dialogLayout());
  view.window().show();
  auto* edit = widgetAs<QPlainTextEdit>(view, "Log");
  TextBox& log = view.textBox("Log");
  log.setText("");
  const QTextDocument* document = edit->document();
  int resets = 0;
  QObject::connect(document, &QTextDocument::contentsChange,
                   [&](int position, int removed, int) { resets += position == 0 && removed > 0; });
  for (int i = 0; i < 200; ++i) log.appendText("line " + std::to_string(i) + "\r\n");
  EXPECT_EQ(resets, 0);
  // Each of the 200 lines ends with CR LF, so there are 201 blocks, the last one empty.
  EXPECT_EQ(edit->document()->blockCount(), 201);
  QScrollBar* bar = edit->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 20);
  // The caret was at the end when the pane was emptied; wherever the reader
  // puts caret and view, the next lines do not move them.
  for (const int where : {0, 20, bar->maximum()}) {
    QTextCursor caret(edit->document());
    caret.setPosition(7);
    edit->setTextCursor(caret);
    bar->setValue(where);
    for (int i = 0; i < 50; ++i) log.appendText("more\r\n");
    EXPECT_EQ(edit->textCursor().position(), 7);
    EXPECT_EQ(bar->value(), where);
  }
}

TEST(QtFormView, CheckBoxRaisesClickForTheUserOnly) {
  QtFormView view(dialogLayout());
  view.window().show();
  CheckBox& check = view.checkBox("Check");
  std::vector<int> seen;
  check.onClick = [&] { seen.push_back(check.value()); };
  check.setValue(0);
  check.setValue(1);
  // setValue never raises onClick.
  EXPECT_TRUE(seen.empty());
  QTest::mouseClick(widgetAs<QCheckBox>(view, "Check"), Qt::LeftButton);
  QTest::mouseClick(widgetAs<QCheckBox>(view, "Check"), Qt::LeftButton);
  // The first user click turns 1 into 0 and the second turns 0 back into 1. The handler sees each
  // value after the change.
  EXPECT_EQ(seen, (std::vector<int>{0, 1}));
}

TEST(QtFormView, SliderRaisesClickOncePerUserMoveAndNeverWhenSetByTheProgram) {
  QtFormView view(dialogLayout());
  view.window().show();
  Slider& slider = view.slider("Slider");
  auto* real = widgetAs<QSlider>(view, "Slider");
  std::vector<int> seen;
  slider.onClick = [&] { seen.push_back(slider.value()); };

  EXPECT_TRUE(slider.setValue(50));
  // Values outside 5 to 100 are refused with false and leave the value at 50.
  EXPECT_FALSE(slider.setValue(4));
  EXPECT_FALSE(slider.setValue(101));
  EXPECT_EQ(slider.value(), 50);
  EXPECT_TRUE(seen.empty());

  QTest::keyClick(real, Qt::Key_Right);   // one step
  QTest::keyClick(real, Qt::Key_PageUp);  // one page
  // Dragging the handle: the value tracks the handle, the click comes on release.
  real->setSliderDown(true);
  real->setSliderPosition(70);
  real->setSliderPosition(80);
  real->setSliderDown(false);
  slider.setValue(100);
  QTest::keyClick(real, Qt::Key_Right);  // already at the end: still a user action
  // Right adds one step (50 to 51), PageUp adds the page step of 5 (56), the drag reports only its
  // final 80 on release, setValue(100) is silent, and Right at the maximum still counts.
  EXPECT_EQ(seen, (std::vector<int>{51, 56, 80, 100}));
}

TEST(QtFormView, ButtonAndMenuEventsReachTheirHandlers) {
  FormSpec layoutSpec = dialogLayout();
  layoutSpec.menus = {{"viewMenu",
                       "&View",
                       {{"statusViewItem", "&Status && Settings"}, {"supportSeparator", "-"}}}};
  QtFormView view(layoutSpec);
  int clicks = 0;
  view.button("Ok").onClick = [&] { ++clicks; };
  QTest::mouseClick(widgetAs<QPushButton>(view, "Ok"), Qt::LeftButton);
  int menuClicks = 0;
  view.menuItem("statusViewItem").onClick = [&] { ++menuClicks; };
  // Triggering the QAction stands in for choosing the item from the menu.
  view.qtMenuItem("statusViewItem").action()->trigger();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(menuClicks, 1);
  EXPECT_EQ(view.menuItem("statusViewItem").caption(), "&Status && Settings");
  EXPECT_TRUE(view.qtMenuItem("supportSeparator").action()->isSeparator());
  EXPECT_EQ(view.menuItem("supportSeparator").caption(), "-");
}

TEST(QtFormView, ListReadsOnlyTheRowsItShowsAndRefreshDropsTheSelection) {
  QtFormView view(dialogLayout());
  view.window().show();
  ListBox& list = view.listBox("List");
  auto* real = widgetAs<QListView>(view, "List");
  Rows rows;
  rows.rows = {"a", "b"};
  list.setRowSource(&rows);
  EXPECT_EQ(list.rowCount(), 2);
  list.setSelectedIndex(1);
  EXPECT_EQ(list.selectedIndex(), 1);
  EXPECT_EQ(real->selectionModel()->selectedRows().value(0).row(), 1);

  rows.rows.assign(4097, "Evil Corporation:0.0.0.0-255.255.255.255");
  // The widget keeps its old count until refresh(), even though the source now has 4097 rows.
  EXPECT_EQ(list.rowCount(), 2);  // the list changes only when told
  list.refresh();
  EXPECT_EQ(list.rowCount(), 4097);
  // A refresh drops the selection even when its row still exists.
  EXPECT_EQ(list.selectedIndex(), -1);
  rows.reads = 0;
  real->grab();
  EXPECT_GT(rows.reads, 0);
  // Painting reads only the rows that fit in the viewport, far fewer than 4097.
  EXPECT_LT(rows.reads, 200);
  // Row 4096 is read on demand when the model is asked for it.
  EXPECT_EQ(real->model()->data(real->model()->index(4096, 0)).toString(),
            "Evil Corporation:0.0.0.0-255.255.255.255");

  rows.rows.clear();
  list.refresh();
  EXPECT_EQ(list.rowCount(), 0);
  list.setSelectedIndex(0);
  // Selecting row 0 of an empty list is ignored, so nothing stays selected.
  EXPECT_EQ(list.selectedIndex(), -1);
}

TEST(QtFormView, DroppedFilesReachTheListHandlerInOrderAndOtherDropsComeEmpty) {
  QtFormView view(dialogLayout());
  view.window().show();
  auto* real = widgetAs<QListView>(view, "List");
  std::vector<DropData> drops;
  view.listBox("List").onDrop = [&](const DropData& data) { drops.push_back(data); };

  QTemporaryDir dir;
  // The file name has a non-ASCII character, so the paths compared later must come back as the
  // same UTF-8 text.
  const QString first = dir.filePath(QString::fromUtf8("lista \xC3\xA9.P2P"));
  const QString second = dir.filePath("b.P2P");
  for (const QString& path : {first, second}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  auto drop = [&](QMimeData* mime) {
    const QPoint at = real->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(real->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent event(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(real->viewport(), &event);
    EXPECT_TRUE(event.isAccepted());
    QCoreApplication::processEvents();
  };
  QMimeData files;
  files.setUrls(
      {QUrl::fromLocalFile(first), QUrl("https://example.org/x.P2P"), QUrl::fromLocalFile(second)});
  drop(&files);
  QMimeData text;
  text.setText("just words");
  // A drop with text and no URLs is still accepted and reaches the handler, with an empty file
  // list.
  drop(&text);

  ASSERT_EQ(drops.size(), 2u);
  EXPECT_EQ(drops[0].files, (std::vector<std::string>{first.toStdString(), second.toStdString()}));
  EXPECT_TRUE(drops[1].files.empty());
}

TEST(QtFormView, PictureShowsItsImageAndAHolderIsNeverShown) {
  QtFormView view(dialogLayout());
  view.window().show();
  PictureBox& holder = view.picture("Holder");
  EXPECT_EQ(holder.image(), ImageId::GuardOff);
  holder.setVisible(true);
  // A holder stays hidden even after setVisible(true).
  EXPECT_FALSE(holder.isVisible());

  PictureBox& picture = view.picture("Pic");
  EXPECT_EQ(picture.image(), ImageId::None);
  picture.setImage(holder.image());
  EXPECT_EQ(picture.image(), ImageId::GuardOff);
  // The pixmap keeps the image's own 118 by 46 size, not the 5 by 5 rectangle of Pic.
  EXPECT_EQ(widgetAs<QLabel>(view, "Pic")->pixmap().size(), QSize(118, 46));
}

TEST(QtFormView, VisibilityIsTheControlsOwnEvenWhileTheWindowIsHidden) {
  QtFormView view(dialogLayout());
  Control& band = view.panel("Band");
  EXPECT_FALSE(view.window().isVisible());
  // A control counts as visible by its own flag and those of its parents in the form, even while
  // the window is hidden.
  EXPECT_TRUE(band.isVisible());
  band.setVisible(false);
  EXPECT_FALSE(band.isVisible());
  // Title has not been hidden itself, but its parent Band has.
  EXPECT_FALSE(view.label("Title").isVisible());  // inside a hidden panel
  band.setVisible(true);
  view.window().show();
  EXPECT_TRUE(view.label("Title").isVisible());
}

TEST(QtFormView, CloseRaisesOnCloseAndTheFormMayBeDestroyedThere) {
  auto view = std::make_unique<QtFormView>(dialogLayout());
  view->window().show();
  QPointer<HostWindow> host = view->host();
  int closes = 0;
  view->window().onClose = [&] {
    ++closes;
    // Destroying the view from inside its own close handler must be allowed.
    view.reset();  // the dialog unloads itself while closing
  };
  host->close();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(view, nullptr);
  // The host widget outlives the handler: it is hidden, with its deletion posted to the event
  // loop.
  ASSERT_FALSE(host.isNull());  // deleted by the event loop, not under its own handler
  EXPECT_FALSE(host->isVisible());
  // Running the posted deferred deletes destroys the host, which the QPointer reports as null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(host.isNull());
}

}  // namespace
}  // namespace hedgerow
