/*
 * Wraps Qt widgets behind the program's control interfaces. Each wrapper converts text with
 * toQString and fromQString and turns Qt signals into onClick-style handlers, always through
 * raise. Signals are connected with connections_ as their context object, so they stop reaching a
 * wrapper once that object is destroyed. The list box adds a RowSourceModel that reads its rows
 * from a RowSource, and it forwards the view's drop and Delete callbacks.
 */
#include "platform/qt/qt_controls.h"

#include <QAbstractSlider>
#include <QAction>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>

#include "platform/qt/drop_list_view.h"
#include "platform/qt/qt_images.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/row_source_model.h"

namespace hedgerow {
namespace {

// Calls a copy: the handler may destroy the control that holds it.
void raise(const Handler& handler) {
  if (Handler copy = handler) copy();
}

}  // namespace

void QtControlBase::setWidgetVisible(bool visible) {
  widget_->setVisible(visible);
}

bool QtControlBase::widgetVisible() const {
  // Visibility relative to the window ignores whether the window itself is shown, so a control on
  // a window that is not yet shown can still report true.
  return widget_->isVisibleTo(widget_->window());
}

QtLabel::QtLabel(QLabel* label) : QtControlBase(label), label_(label) {}

void QtLabel::setCaption(const std::string& caption) {
  label_->setText(toQString(caption));
}

std::string QtLabel::caption() const {
  return fromQString(label_->text());
}

QtLineTextBox::QtLineTextBox(QLineEdit* edit) : QtControlBase(edit), edit_(edit) {}

void QtLineTextBox::setText(const std::string& text) {
  edit_->setText(toQString(text));
}

std::string QtLineTextBox::text() const {
  return fromQString(edit_->text());
}

void QtLineTextBox::appendText(const std::string& text) {
  // end(false) moves to the end without selecting, so insert appends instead of replacing a
  // selection.
  edit_->end(false);
  edit_->insert(toQString(text));
}

QtMultiLineTextBox::QtMultiLineTextBox(QPlainTextEdit* edit) : QtControlBase(edit), edit_(edit) {}

// Turns CR and CRLF into LF. lastWasCr_ carries across calls, so a pair split between appends
// still gives one break: "a\r" followed by "\nb" shows "a\nb".
QString QtMultiLineTextBox::forDisplay(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    if (c == '\n' && lastWasCr_) {
      lastWasCr_ = false;
      continue;
    }
    lastWasCr_ = c == '\r';
    shown.push_back(lastWasCr_ ? '\n' : c);
  }
  return toQString(shown);
}

void QtMultiLineTextBox::setText(const std::string& text) {
  // text_ keeps the original text, CRs included. Resetting lastWasCr_ keeps a CR at the end of the
  // old text from swallowing a leading LF of the new text.
  text_ = text;
  lastWasCr_ = false;
  edit_->setPlainText(forDisplay(text));
  edit_->moveCursor(QTextCursor::End);
}

void QtMultiLineTextBox::appendText(const std::string& text) {
  text_ += text;
  // The reader's caret and scroll position stay where they are: the text goes
  // in through a cursor of its own, at the end of the last block
  // (appendPlainText would start a new paragraph for every call).
  const QTextCursor caret = edit_->textCursor();
  const int anchor = caret.anchor(), position = caret.position();
  const int scrolled = edit_->verticalScrollBar()->value();
  QTextCursor end(edit_->document());
  end.movePosition(QTextCursor::End);
  end.insertText(forDisplay(text));
  // The caret and selection are put back only when the insertion moved them.
  if (edit_->textCursor().anchor() != anchor || edit_->textCursor().position() != position) {
    QTextCursor restored(edit_->document());
    restored.setPosition(anchor);
    restored.setPosition(position, QTextCursor::KeepAnchor);
    edit_->setTextCursor(restored);
  }
  // The scroll position is restored last, because setting the cursor can scroll the view.
  edit_->verticalScrollBar()->setValue(scrolled);
}

QtCheckBox::QtCheckBox(QCheckBox* box) : QtControlBase(box), box_(box) {
  // clicked() comes from the user only, after the box has toggled.
  QObject::connect(box_, &QCheckBox::clicked, &connections_, [this] { raise(onClick); });
}

int QtCheckBox::value() const {
  return box_->isChecked() ? 1 : 0;
}

// setChecked does not emit clicked, so a programmatic change raises no onClick.
void QtCheckBox::setValue(int value) {
  box_->setChecked(value != 0);
}

QtSlider::QtSlider(QAbstractSlider* slider) : QtControlBase(slider), slider_(slider) {
  // actionTriggered marks a user move; the value follows it at once, and
  // programmatic setValue never triggers an action.
  QObject::connect(slider_, &QAbstractSlider::actionTriggered, &connections_, [this](int action) {
    // While the handle is dragged the release reports the final value.
    if (action == QAbstractSlider::SliderMove && slider_->isSliderDown()) return;
    // At this point the slider position already reflects the action, but the value may not. For a
    // page step from 10 to 20, the position is 20 and the value is still 10, so onClick waits for
    // the valueChanged that follows.
    if (slider_->sliderPosition() != slider_->value()) {
      userMovePending_ = true;
    } else {
      raiseClick();
    }
  });
  QObject::connect(slider_, &QAbstractSlider::valueChanged, &connections_, [this] {
    // A programmatic setValue also emits valueChanged, but finds no pending move and raises
    // nothing.
    if (!userMovePending_) return;
    userMovePending_ = false;
    raiseClick();
  });
  // Drag moves are skipped above, so the release raises onClick once, with the final value.
  QObject::connect(slider_, &QAbstractSlider::sliderReleased, &connections_,
                   [this] { raiseClick(); });
}

void QtSlider::raiseClick() {
  raise(onClick);
}

int QtSlider::value() const {
  return slider_->value();
}

bool QtSlider::setValue(int value) {
  // Out-of-range values are refused instead of clamped, and the caller sees false.
  if (value < slider_->minimum() || value > slider_->maximum()) return false;
  slider_->setValue(value);
  return true;
}

QtButton::QtButton(QPushButton* button) : QtControlBase(button) {
  QObject::connect(button, &QPushButton::clicked, &connections_, [this] { raise(onClick); });
}

QtMenuItem::QtMenuItem(QAction* action) : action_(action) {
  QObject::connect(action_, &QAction::triggered, &connections_, [this] { raise(onClick); });
}

std::string QtMenuItem::caption() const {
  // A separator reports "-" as its caption.
  return action_->isSeparator() ? std::string("-") : fromQString(action_->text());
}

QtPictureBox::QtPictureBox(QLabel* label, ImageId image)
    : QtControlBase(label), label_(label), image_(ImageId::None) {
  setImage(image);
}

void QtPictureBox::setVisible(bool visible) {
  if (label_) setWidgetVisible(visible);
}

bool QtPictureBox::isVisible() const {
  return label_ && widgetVisible();
}

// label_ may be null; the image is still stored in that case.
void QtPictureBox::setImage(ImageId image) {
  image_ = image;
  if (label_) label_->setPixmap(pixmapFor(image));
}

void QtPictureBox::setDescription(const std::string& text) {
  description_ = text;
  if (!label_) return;
  label_->setToolTip(toQString(text));
  label_->setAccessibleName(toQString(text));
}

QtListBox::QtListBox(DropListView* view)
    : QtControlBase(view), view_(view), model_(new RowSourceModel(view)) {
  view_->setModel(model_);
  // onDrop and onDeleteKey are read at call time, so handlers assigned after construction are
  // used.
  view_->dropped = [this](const DropData& data) {
    if (auto handler = onDrop) handler(data);
  };
  view_->deletePressed = [this] {
    if (auto handler = onDeleteKey) handler();
  };
}

QtListBox::~QtListBox() {
  // The view outlives its wrapper until the event loop deletes it.
  view_->dropped = nullptr;
  view_->deletePressed = nullptr;
  // Detaching the source stops the model, which lives as long as the view, from reading rows
  // through it.
  model_->setSource(nullptr);
}

void QtListBox::setRowSource(const RowSource* source) {
  model_->setSource(source);
}

void QtListBox::refresh() {
  model_->reload();
}

int QtListBox::rowCount() const {
  return model_->rowCount();
}

std::string QtListBox::rowText(int row) const {
  // The source may have shrunk since the last refresh.
  const RowSource* source = model_->source();
  if (!source || row < 0 || row >= model_->rowCount() || row >= source->rowCount()) return {};
  return source->rowText(row);
}

int QtListBox::selectedIndex() const {
  const QModelIndexList rows = view_->selectionModel()->selectedIndexes();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void QtListBox::setSelectedIndex(int row) {
  QItemSelectionModel* selection = view_->selectionModel();
  // Any row out of range, -1 included, clears the selection.
  if (row < 0 || row >= model_->rowCount()) {
    selection->clear();
    return;
  }
  // ClearAndSelect makes row the only selected row, and the current one.
  selection->setCurrentIndex(model_->index(row), QItemSelectionModel::ClearAndSelect);
}

}  // namespace hedgerow
