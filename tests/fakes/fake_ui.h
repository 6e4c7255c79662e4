// In-memory windowing: controls that keep their state, timers fired by hand,
// message boxes recorded.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace hedgerow::fakes {

class FakeControl {
 public:
  bool visible = true;
};

class FakePanel : public Control {
 public:
  void setVisible(bool v) override { visible = v; }
  bool isVisible() const override { return visible; }
  bool visible = true;
};

class FakeLabel : public Label {
 public:
  void setVisible(bool v) override { visible = v; }
  bool isVisible() const override { return visible; }
  void setCaption(const std::string& c) override { caption_ = c; }
  std::string caption() const override { return caption_; }
  bool visible = true;
  std::string caption_;
};

class FakeTextBox : public TextBox {
 public:
  void setVisible(bool v) override { visible = v; }
  bool isVisible() const override { return visible; }
  void setText(const std::string& t) override { text_ = t; }
  std::string text() const override { return text_; }
  void appendText(const std::string& t) override { text_ += t; }
  bool visible = true;
  std::string text_;
};

class FakeCheckBox : public CheckBox {
 public:
  void setVisible(bool v) override { visible = v; }
  bool isVisible() const override { return visible; }
  int value() const override { return value_; }
  void setValue(int v) override { value_ = v != 0 ? 1 : 0; }
  // The user clicks it: toggles, then raises onClick.
  void click() {
    value_ = value_ ? 0 : 1;
    if (onClick) onClick();
  }
  bool visible = true;
  int value_ = 0;
};

class FakeSlider : public Slider {
 public:
  void setVisible(bool v) override { visible = v; }
  bool isVisible() const override { return visible; }
  int value() const override { return value_; }
  bool setValue(int v) override {
    if (v < minimum || v > maximum) return false;
    value_ = v;
    return true;
  }
  // The user moves it to v, then it raises onClick.
  void click(int v) {
    setValue(v);
    if (onClick) onClick();
  }
  bool visible = true;
  int value_ = 0;
  int minimum = 0;
  int maximum = 100;
};

class FakeButton : public Button {
 public:
  void setVisible(bool v) override { visible = v; }
  bool isVisible() const override { return visible; }
  void click() {
    if (onClick) onClick();
  }
  bool visible = true;
  std::string caption;
};

class FakeMenuItem : public MenuItem {
 public:
  std::string caption() const override { return caption_; }
  void click() {
    if (onClick) onClick();
  }
  std::string caption_;
};

class FakePictureBox : public PictureBox {
 public:
  // An image holder keeps an image and is never shown.
  void setVisible(bool v) override { visible = v && !holder; }
  bool isVisible() const override { return visible; }
  void setImage(ImageId i) override { image_ = i; }
  ImageId image() const override { return image_; }
  void setDescription(const std::string& text) override { description_ = text; }
  std::string description() const override { return description_; }
  bool visible = true;
  ImageId image_ = ImageId::None;
  std::string description_;
  bool holder = false;
};

class FakeListBox : public ListBox {
 public:
  void setVisible(bool v) override { visible = v; }
  bool isVisible() const override { return visible; }
  // Like the real lists, the row count is read when the source is set and on
  // refresh, not on every question.
  void setRowSource(const RowSource* s) override {
    source_ = s;
    reload();
  }
  void refresh() override {
    ++refreshes;
    reload();
  }
  int rowCount() const override { return rowCount_; }
  std::string rowText(int row) const override {
    // The source may have shrunk since the last refresh.
    const bool shown = source_ && row >= 0 && row < rowCount_ && row < source_->rowCount();
    return shown ? source_->rowText(row) : std::string();
  }
  std::vector<std::string> rows() const {
    std::vector<std::string> all;
    for (int i = 0; i < rowCount(); ++i) all.push_back(rowText(i));
    return all;
  }
  int selectedIndex() const override { return selected_; }
  void setSelectedIndex(int row) override { selected_ = row >= 0 && row < rowCount_ ? row : -1; }
  void drop(const DropData& data) {
    if (onDrop) onDrop(data);
  }
  bool visible = true;
  int refreshes = 0;
  int selected_ = -1;
  const RowSource* source_ = nullptr;

 private:
  void reload() {
    selected_ = -1;
    rowCount_ = source_ ? source_->rowCount() : 0;
  }
  int rowCount_ = 0;
};

class FakeUi;

// A window timer on FakeUi's clock. As with the real ones, an interval of 0
// or less never fires, and enabling it or setting its interval starts the
// wait afresh.
class FakeTimer : public Timer {
 public:
  explicit FakeTimer(FakeUi* ui = nullptr) : ui_(ui) {}
  ~FakeTimer() override;
  void setEnabled(bool e) override;
  bool enabled() const override { return enabled_; }
  void setInterval(int ms) override;
  int interval() const override { return interval_; }
  // The interval has passed: fires when enabled with a positive interval.
  void fire() {
    if (!running()) return;
    if (Handler handler = onTimer) handler();  // a copy: the handler may destroy the timer
  }
  bool running() const { return enabled_ && interval_ > 0; }
  bool enabled_ = false;
  int interval_ = 0;
  long long dueAt = 0;  // on FakeUi's clock, while running

 private:
  void restart();
  FakeUi* ui_;
};

class FakeWindow : public Window {
 public:
  void show() override {
    visible_ = true;
    ++shows;
  }
  void hide() override {
    visible_ = false;
    ++hides;
  }
  bool isVisible() const override { return visible_; }
  WindowState windowState() const override { return state_; }
  void setWindowState(WindowState s) override {
    if (s == state_) return;
    state_ = s;
    if (Handler handler = onResize) handler();
  }
  std::string caption() const override { return caption_; }
  // Raises onClose; a window that outlives its handler is hidden, as the real
  // ones are. The handler may destroy the form.
  void close() override {
    std::weak_ptr<char> alive = alive_;
    if (Handler handler = onClose) handler();
    if (!alive.expired()) visible_ = false;
  }
  // The user minimises the window.
  void minimize() { setWindowState(WindowState::Minimized); }
  bool visible_ = false;
  WindowState state_ = WindowState::Normal;
  std::string caption_;
  int shows = 0;
  int hides = 0;

 private:
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

class FakeFormView : public FormView {
 public:
  explicit FakeFormView(const FormSpec& layoutSpec, FakeUi* ui = nullptr);
  ~FakeFormView() override;
  Window& window() override { return window_; }
  Control& panel(std::string_view name) override;
  Label& label(std::string_view name) override;
  TextBox& textBox(std::string_view name) override;
  CheckBox& checkBox(std::string_view name) override;
  Slider& slider(std::string_view name) override;
  ListBox& listBox(std::string_view name) override;
  Button& button(std::string_view name) override;
  PictureBox& picture(std::string_view name) override;
  MenuItem& menuItem(std::string_view name) override;

  FakeWindow window_;
  FormSpec layoutSpec;
  std::map<std::string, std::unique_ptr<FakePanel>, std::less<>> panels;
  std::map<std::string, std::unique_ptr<FakeLabel>, std::less<>> labels;
  std::map<std::string, std::unique_ptr<FakeTextBox>, std::less<>> textBoxes;
  std::map<std::string, std::unique_ptr<FakeCheckBox>, std::less<>> checkBoxes;
  std::map<std::string, std::unique_ptr<FakeSlider>, std::less<>> sliders;
  std::map<std::string, std::unique_ptr<FakeListBox>, std::less<>> listBoxes;
  std::map<std::string, std::unique_ptr<FakeButton>, std::less<>> buttons;
  std::map<std::string, std::unique_ptr<FakePictureBox>, std::less<>> pictures;
  std::map<std::string, std::unique_ptr<FakeMenuItem>, std::less<>> menuItems;
  FakeUi* ui = nullptr;
};

// The fake behind a control that a typed binding hands out, for the test-only
// parts of the fake (click, drop, rows, ...).
inline FakeButton& fakeOf(Button& c) {
  return static_cast<FakeButton&>(c);
}
inline FakeListBox& fakeOf(ListBox& c) {
  return static_cast<FakeListBox&>(c);
}
inline FakeLabel& fakeOf(Label& c) {
  return static_cast<FakeLabel&>(c);
}
inline FakeTextBox& fakeOf(TextBox& c) {
  return static_cast<FakeTextBox&>(c);
}
inline FakeCheckBox& fakeOf(CheckBox& c) {
  return static_cast<FakeCheckBox&>(c);
}
inline FakeSlider& fakeOf(Slider& c) {
  return static_cast<FakeSlider&>(c);
}
inline FakeMenuItem& fakeOf(MenuItem& c) {
  return static_cast<FakeMenuItem&>(c);
}
inline FakePictureBox& fakeOf(PictureBox& c) {
  return static_cast<FakePictureBox&>(c);
}
inline FakePanel& fakeOf(Control& c) {
  return static_cast<FakePanel&>(c);
}

struct RecordedMessage {
  std::string text;
  std::string title;
  MessageIcon icon;
};

class FakeUi : public Ui {
 public:
  std::unique_ptr<FormView> createForm(const FormSpec& layoutSpec) override;
  std::unique_ptr<Timer> createTimer() override;
  void messageBox(const std::string& text, const std::string& title, MessageIcon icon) override;
  // Fires every timer that is due, then runs onDoEvents.
  void doEvents() override;
  // Records the title; the shown form with that caption becomes the active one.
  void activateWindowByTitle(const std::string& title) override;

  // Time passes with the event loop running: timers fire as they fall due.
  void advance(int milliseconds);
  // Time passes with the event loop blocked: due timers wait for doEvents.
  void passTime(int milliseconds) { now += milliseconds; }

  // The most recently created form with this name (nullptr when none).
  FakeFormView* form(std::string_view name) const;

  std::vector<FakeFormView*> forms;  // forms alive now, oldest first; not owned
  int formsCreated = 0;
  int formsDestroyed = 0;
  std::vector<FakeTimer*> timers;  // timers alive now, oldest first; not owned
  long long now = 0;               // the clock, in milliseconds
  FakeWindow* activeWindow = nullptr;
  std::vector<RecordedMessage> messages;
  std::vector<std::string> activated;
  int doEventsCalls = 0;
  std::function<void()> onDoEvents;
  std::function<void(const RecordedMessage&)> onMessageBox;  // runs while the box is open

 private:
  void runDueTimers();
};

}  // namespace hedgerow::fakes
