// The abstract controls over real Qt widgets. Each wrapper refers to a widget
// that its window owns; QtFormView destroys the wrappers together with the
// window. Signals reach the handlers only while the wrapper lives.
#pragma once

#include <QObject>
#include <string>

#include "platform/controls.h"

class QAbstractSlider;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace hedgerow {

class DropListView;
class RowSourceModel;

// Visible means "shown when its window is shown", as the form sees it.
class QtControlBase {
 public:
  explicit QtControlBase(QWidget* widget) : widget_(widget) {}
  QWidget* widget() const { return widget_; }

 protected:
  void setWidgetVisible(bool visible);
  bool widgetVisible() const;
  QWidget* widget_;
  QObject connections_;  // context of every signal connection: dies with the wrapper
};

class QtPanel : public Control, public QtControlBase {
 public:
  explicit QtPanel(QWidget* widget) : QtControlBase(widget) {}
  void setVisible(bool visible) override { setWidgetVisible(visible); }
  bool isVisible() const override { return widgetVisible(); }
};

class QtLabel : public Label, public QtControlBase {
 public:
  explicit QtLabel(QLabel* label);
  void setVisible(bool visible) override { setWidgetVisible(visible); }
  bool isVisible() const override { return widgetVisible(); }
  void setCaption(const std::string& caption) override;
  std::string caption() const override;

 private:
  QLabel* label_;
};

// Single-line text box the user types into.
class QtLineTextBox : public TextBox, public QtControlBase {
 public:
  explicit QtLineTextBox(QLineEdit* edit);
  void setVisible(bool visible) override { setWidgetVisible(visible); }
  bool isVisible() const override { return widgetVisible(); }
  void setText(const std::string& text) override;
  std::string text() const override;
  void appendText(const std::string& text) override;

 private:
  QLineEdit* edit_;
};

// Read-only multi-line pane. Keeps the bytes it was given, so text() returns
// CR LF line ends exactly; the widget shows each CR LF, CR or LF as one break.
class QtMultiLineTextBox : public TextBox, public QtControlBase {
 public:
  explicit QtMultiLineTextBox(QPlainTextEdit* edit);
  void setVisible(bool visible) override { setWidgetVisible(visible); }
  bool isVisible() const override { return widgetVisible(); }
  void setText(const std::string& text) override;
  std::string text() const override { return text_; }
  // Inserts at the end and keeps the end in view; never re-sets the content.
  void appendText(const std::string& text) override;

 private:
  QString forDisplay(const std::string& text);

  QPlainTextEdit* edit_;
  std::string text_;
  bool lastWasCr_ = false;  // a CR LF may arrive split over two appends
};

class QtCheckBox : public CheckBox, public QtControlBase {
 public:
  explicit QtCheckBox(QCheckBox* box);
  void setVisible(bool visible) override { setWidgetVisible(visible); }
  bool isVisible() const override { return widgetVisible(); }
  int value() const override;
  void setValue(int value) override;

 private:
  QCheckBox* box_;
};

// onClick comes once per user move: a key, a click on the track, a wheel
// step, or the release after dragging the handle.
class QtSlider : public Slider, public QtControlBase {
 public:
  explicit QtSlider(QAbstractSlider* slider);
  void setVisible(bool visible) override { setWidgetVisible(visible); }
  bool isVisible() const override { return widgetVisible(); }
  int value() const override;
  bool setValue(int value) override;

 private:
  void raiseClick();

  QAbstractSlider* slider_;
  bool userMovePending_ = false;
};

class QtButton : public Button, public QtControlBase {
 public:
  explicit QtButton(QPushButton* button);
  void setVisible(bool visible) override { setWidgetVisible(visible); }
  bool isVisible() const override { return widgetVisible(); }
};

class QtMenuItem : public MenuItem {
 public:
  explicit QtMenuItem(QAction* action);
  std::string caption() const override;
  QAction* action() const { return action_; }

 private:
  QAction* action_;
  QObject connections_;
};

// A picture box shows its image; an image holder (label == nullptr) only
// keeps one and is never shown.
class QtPictureBox : public PictureBox, public QtControlBase {
 public:
  QtPictureBox(QLabel* label, ImageId image);
  void setVisible(bool visible) override;
  bool isVisible() const override;
  void setImage(ImageId image) override;
  ImageId image() const override { return image_; }
  void setDescription(const std::string& text) override;
  std::string description() const override { return description_; }

 private:
  QLabel* label_;
  ImageId image_;
  std::string description_;
};

class QtListBox : public ListBox, public QtControlBase {
 public:
  explicit QtListBox(DropListView* view);
  ~QtListBox() override;
  void setVisible(bool visible) override { setWidgetVisible(visible); }
  bool isVisible() const override { return widgetVisible(); }
  void setRowSource(const RowSource* source) override;
  void refresh() override;
  int rowCount() const override;
  std::string rowText(int row) const override;
  int selectedIndex() const override;
  void setSelectedIndex(int row) override;

 private:
  DropListView* view_;
  RowSourceModel* model_;
};

}  // namespace hedgerow
