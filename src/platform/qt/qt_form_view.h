// A window built from a FormSpec out of Qt widgets: a fixed-size top-level
// window, its menu bar, and every control at its rectangle.
#pragma once

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/form_layout.h"
#include "platform/qt/qt_controls.h"
#include "platform/ui.h"

namespace hedgerow {

// The top-level widget. Reports closing and size-state changes to its form.
class HostWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit HostWindow(const FormSpec& layoutSpec);

  std::function<void()> closed;        // accepted close; the window hides afterwards
  std::function<void()> stateChanged;  // minimised, restored ...
  // The area below the menu bar that holds the controls.
  QWidget* client() const { return client_; }
  // Places the window in the centre of its screen the first time it is shown.
  void placeOnFirstShow();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* client_;
  bool centered_;
  bool placed_ = false;
};

class QtWindow : public Window {
 public:
  explicit QtWindow(HostWindow* host);
  ~QtWindow() override;
  void show() override;
  void hide() override;
  bool isVisible() const override;
  WindowState windowState() const override;
  void setWindowState(WindowState state) override;
  std::string caption() const override;
  void close() override;

 private:
  HostWindow* host_;
};

class QtFormView : public FormView {
 public:
  explicit QtFormView(const FormSpec& layoutSpec);
  // Hides the window and leaves its deletion to the event loop, so a form may
  // be destroyed from inside one of its own handlers.
  ~QtFormView() override;

  Window& window() override { return *window_; }
  Control& panel(std::string_view name) override;
  Label& label(std::string_view name) override;
  TextBox& textBox(std::string_view name) override;
  CheckBox& checkBox(std::string_view name) override;
  Slider& slider(std::string_view name) override;
  ListBox& listBox(std::string_view name) override;
  Button& button(std::string_view name) override;
  PictureBox& picture(std::string_view name) override;
  MenuItem& menuItem(std::string_view name) override;

  HostWindow* host() const { return host_; }
  // The real widget of a control (nullptr for an image holder or an unknown name).
  QWidget* widget(std::string_view name) const;
  QtMenuItem& qtMenuItem(std::string_view name);

 private:
  void createControl(const ControlSpec& layoutSpec);
  void createMenus(const FormSpec& layoutSpec);

  HostWindow* host_;
  std::unique_ptr<QtWindow> window_;
  std::map<std::string, QWidget*, std::less<>> widgets_;
  std::map<std::string, std::unique_ptr<Control>, std::less<>> controls_;
  std::map<std::string, std::unique_ptr<QtMenuItem>, std::less<>> menuItems_;
};

}  // namespace hedgerow
