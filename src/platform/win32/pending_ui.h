// TEMPORARY stand-ins for the Win32 windowing binding, which is built
// separately: an invisible form whose controls only keep their state, timers
// that never fire, real message boxes, and a notify icon that reports no
// notification area. Enough for start-up, the scheme registration and the
// block-link start to run. Delete this file once the real binding is in and
// main_win32.cpp names it instead.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/notify_icon.h"
#include "platform/ui.h"
#include "platform/win32/win32_api.h"

namespace hedgerow::pending {

// A visibility flag that each control class below embeds. Controls start visible, whereas
// WindowStandIn keeps its own flag and starts hidden, as Ui::createForm promises.
class Shown {
 public:
  void setVisible(bool visible) { visible_ = visible; }
  bool isVisible() const { return visible_; }

 private:
  bool visible_ = true;
};

class PanelStandIn : public Control {
 public:
  void setVisible(bool v) override { shown_.setVisible(v); }
  bool isVisible() const override { return shown_.isVisible(); }

 private:
  Shown shown_;
};

class LabelStandIn : public Label {
 public:
  void setVisible(bool v) override { shown_.setVisible(v); }
  bool isVisible() const override { return shown_.isVisible(); }
  // The caption is stored as given and read back unchanged; PendingFormView seeds it from the
  // layout's caption.
  void setCaption(const std::string& caption) override { caption_ = caption; }
  std::string caption() const override { return caption_; }

 private:
  Shown shown_;
  std::string caption_;
};

class TextBoxStandIn : public TextBox {
 public:
  void setVisible(bool v) override { shown_.setVisible(v); }
  bool isVisible() const override { return shown_.isVisible(); }
  void setText(const std::string& text) override { text_ = text; }
  std::string text() const override { return text_; }
  // Appends with no separator, so appending "a" and then "b" reads back as "ab".
  void appendText(const std::string& text) override { text_ += text; }

 private:
  Shown shown_;
  std::string text_;
};

class CheckBoxStandIn : public CheckBox {
 public:
  void setVisible(bool v) override { shown_.setVisible(v); }
  bool isVisible() const override { return shown_.isVisible(); }
  int value() const override { return value_; }
  // Stores any integer; no range of check states is enforced here.
  void setValue(int value) override { value_ = value; }

 private:
  Shown shown_;
  int value_ = 0;
};

class SliderStandIn : public Slider {
 public:
  void setVisible(bool v) override { shown_.setVisible(v); }
  bool isVisible() const override { return shown_.isVisible(); }
  int value() const override { return value_; }
  // Values outside [minimum, maximum], inclusive, are rejected and the old value is kept: with 0
  // to 100, setValue(150) returns false and value() is unchanged.
  bool setValue(int value) override {
    if (value < minimum || value > maximum) return false;
    value_ = value;
    return true;
  }
  // Public so that PendingFormView can set the range before the first setValue; changing them
  // later does not re-check the current value.
  int minimum = 0;
  int maximum = 100;

 private:
  Shown shown_;
  int value_ = 0;
};

class ButtonStandIn : public Button {
 public:
  void setVisible(bool v) override { shown_.setVisible(v); }
  bool isVisible() const override { return shown_.isVisible(); }

 private:
  Shown shown_;
};

class PictureStandIn : public PictureBox {
 public:
  void setVisible(bool v) override { shown_.setVisible(v); }
  bool isVisible() const override { return shown_.isVisible(); }
  void setImage(ImageId image) override { image_ = image; }
  ImageId image() const override { return image_; }

 private:
  Shown shown_;
  // Stays ImageId::None until PendingFormView sets the image from the layout.
  ImageId image_ = ImageId::None;
};

class ListBoxStandIn : public ListBox {
 public:
  void setVisible(bool v) override { shown_.setVisible(v); }
  bool isVisible() const override { return shown_.isVisible(); }
  void setRowSource(const RowSource* source) override { source_ = source; }
  // Only clears the selection. rowCount and rowText read the source on each call, so nothing
  // cached needs reloading.
  void refresh() override { selected_ = -1; }
  int rowCount() const override { return source_ ? source_->rowCount() : 0; }
  // With no source there are no rows, and every row reads as an empty string.
  std::string rowText(int row) const override { return source_ ? source_->rowText(row) : ""; }
  int selectedIndex() const override { return selected_; }
  void setSelectedIndex(int row) override { selected_ = row; }

 private:
  Shown shown_;
  const RowSource* source_ = nullptr;
  // -1 means no selection, the value used both at the start and after refresh.
  int selected_ = -1;
};

class MenuItemStandIn : public MenuItem {
 public:
  explicit MenuItemStandIn(std::string caption) : caption_(std::move(caption)) {}
  std::string caption() const override { return caption_; }

 private:
  std::string caption_;
};

class WindowStandIn : public Window {
 public:
  explicit WindowStandIn(std::string caption) : caption_(std::move(caption)) {}
  void show() override { visible_ = true; }
  void hide() override { visible_ = false; }
  bool isVisible() const override { return visible_; }
  WindowState windowState() const override { return state_; }
  void setWindowState(WindowState state) override { state_ = state; }
  std::string caption() const override { return caption_; }
  // Closing only runs onClose when it is set; the window's visibility and state are left as they
  // were.
  void close() override {
    if (onClose) onClose();
  }

 private:
  std::string caption_;
  bool visible_ = false;
  WindowState state_ = WindowState::Normal;
};

class PendingFormView : public FormView {
 public:
  // Builds every control from the spec up front. Menu entries from all menus share one map, so an
  // entry name reused in another menu replaces the earlier item.
  explicit PendingFormView(const FormSpec& spec) : window_(spec.caption) {
    for (const ControlSpec& control : spec.controls) add(control);
    for (const MenuSpec& menu : spec.menus) {
      for (const MenuEntrySpec& entry : menu.entries) {
        menuItems_[entry.name] = std::make_unique<MenuItemStandIn>(entry.caption);
      }
    }
  }
  // The real binding's window handle; none here.
  HWND hwnd() const { return nullptr; }

  Window& window() override { return window_; }
  // Each accessor searches only the map of its own kind, so a name registered as a label is not
  // found by textBox().
  Control& panel(std::string_view name) override { return find(panels_, name); }
  Label& label(std::string_view name) override { return find(labels_, name); }
  TextBox& textBox(std::string_view name) override { return find(textBoxes_, name); }
  CheckBox& checkBox(std::string_view name) override { return find(checkBoxes_, name); }
  Slider& slider(std::string_view name) override { return find(sliders_, name); }
  ListBox& listBox(std::string_view name) override { return find(listBoxes_, name); }
  Button& button(std::string_view name) override { return find(buttons_, name); }
  PictureBox& picture(std::string_view name) override { return find(pictures_, name); }
  MenuItem& menuItem(std::string_view name) override { return find(menuItems_, name); }

 private:
  // std::less<> lets find() look names up by string_view without building a std::string.
  template <class T>
  using Named = std::map<std::string, std::unique_ptr<T>, std::less<>>;

  // Within one kind, a repeated name replaces the earlier control. Names of different kinds live
  // in separate maps and may coincide.
  void add(const ControlSpec& spec) {
    switch (spec.kind) {
      case ControlKind::Panel:
        panels_[spec.name] = std::make_unique<PanelStandIn>();
        break;
      case ControlKind::Label:
        labels_[spec.name] = std::make_unique<LabelStandIn>();
        labels_[spec.name]->setCaption(spec.caption);
        break;
      case ControlKind::TextBox:
      // Both text box kinds share one class, and the layout's caption becomes the initial text.
      case ControlKind::MultiLineTextBox:
        textBoxes_[spec.name] = std::make_unique<TextBoxStandIn>();
        textBoxes_[spec.name]->setText(spec.caption);
        break;
      case ControlKind::CheckBox:
        checkBoxes_[spec.name] = std::make_unique<CheckBoxStandIn>();
        checkBoxes_[spec.name]->setValue(spec.value);
        break;
      // The range is set first and the value second, so the initial value is checked against the
      // layout's own range; a value outside it leaves value() at 0.
      case ControlKind::Slider: {
        auto slider = std::make_unique<SliderStandIn>();
        slider->minimum = spec.minimum;
        slider->maximum = spec.maximum;
        slider->setValue(spec.value);
        sliders_[spec.name] = std::move(slider);
        break;
      }
      case ControlKind::ListBox:
        listBoxes_[spec.name] = std::make_unique<ListBoxStandIn>();
        break;
      case ControlKind::Button:
        buttons_[spec.name] = std::make_unique<ButtonStandIn>();
        break;
      case ControlKind::PictureBox:
      // Both image kinds share one class; the spec's numeric value is taken as the initial
      // ImageId.
      case ControlKind::ImageHolder:
        pictures_[spec.name] = std::make_unique<PictureStandIn>();
        pictures_[spec.name]->setImage(static_cast<ImageId>(spec.value));
        break;
    }
  }

  template <class T>
  static T& find(const Named<T>& named, std::string_view name) {
    const auto found = named.find(name);
    // A missing name shows a message naming it and ends the process with exit code 3, so find
    // never returns without a control.
    if (found == named.end()) {
      MessageBoxA(nullptr, std::string(name).c_str(), "Hedgerow: no such control",
                  MB_OK | MB_ICONERROR);
      ExitProcess(3);
    }
    return *found->second;
  }

  WindowStandIn window_;
  Named<PanelStandIn> panels_;
  Named<LabelStandIn> labels_;
  Named<TextBoxStandIn> textBoxes_;
  Named<CheckBoxStandIn> checkBoxes_;
  Named<SliderStandIn> sliders_;
  Named<ListBoxStandIn> listBoxes_;
  Named<ButtonStandIn> buttons_;
  Named<PictureStandIn> pictures_;
  Named<MenuItemStandIn> menuItems_;
};

class TimerStandIn : public Timer {
 public:
  // Only records the settings; nothing in this class ever invokes a handler, so an enabled timer
  // never fires.
  void setEnabled(bool enabled) override { enabled_ = enabled; }
  bool enabled() const override { return enabled_; }
  void setInterval(int milliseconds) override { interval_ = milliseconds; }
  int interval() const override { return interval_; }

 private:
  bool enabled_ = false;
  int interval_ = 0;
};

class PendingUi : public Ui {
 public:
  std::unique_ptr<FormView> createForm(const FormSpec& layoutSpec) override {
    return std::make_unique<PendingFormView>(layoutSpec);
  }
  std::unique_ptr<Timer> createTimer() override { return std::make_unique<TimerStandIn>(); }
  void messageBox(const std::string& text, const std::string& title, MessageIcon icon) override {
    // MB_OK is always set; the icon flag is added to it, and MessageIcon::None adds nothing.
    UINT style = MB_OK;
    switch (icon) {
      case MessageIcon::None:
        break;
      case MessageIcon::Information:
        style |= MB_ICONINFORMATION;
        break;
      case MessageIcon::Exclamation:
        style |= MB_ICONEXCLAMATION;
        break;
      case MessageIcon::Critical:
        style |= MB_ICONERROR;
        break;
    }
    // With no owner window the box is not tied to any form; the call blocks until the user closes
    // it.
    MessageBoxA(nullptr, text.c_str(), title.c_str(), style);
  }
  void doEvents() override {
    MSG message;
    // Drains every queued message for this thread, for all of its windows since the window filter
    // is null, and returns once the queue is empty.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  void activateWindowByTitle(const std::string& title) override {
    // Matches the whole title exactly, with any window class. When several windows share the
    // title, only the one FindWindowA returns is raised; no match does nothing.
    if (HWND window = FindWindowA(nullptr, title.c_str())) SetForegroundWindow(window);
  }
};

class PendingNotifyIcon : public NotifyIcon {
 public:
  void setHostWindow(HWND host) { host_ = host; }
  // Reports success for every notify-icon call without passing anything to the system.
  bool Shell_NotifyIconA(std::uint32_t, const NotifyIconData&) override { return true; }
  // False, so callers treat the notification area as absent and the icon as unseen.
  bool available() const override { return false; }
  Point GetCursorPos() override { return {}; }
  void showSystemMenu(Point) override {}

 private:
  HWND host_ = nullptr;
};

}  // namespace hedgerow::pending
