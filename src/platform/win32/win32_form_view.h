// A window built from a FormSpec out of USER32/COMCTL32 windows: a fixed-size
// top-level window with its menu bar, panels as child windows of a small
// class of their own, and every control at its rectangle.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/form_layout.h"
#include "platform/ui.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_controls.h"

namespace hedgerow {

class Win32Window : public Window {
 public:
  explicit Win32Window(HWND window) : window_(window) {}
  void show() override;
  void hide() override;
  bool isVisible() const override;
  WindowState windowState() const override;
  void setWindowState(WindowState state) override;
  std::string caption() const override;
  // Sends WM_CLOSE, so onClose runs before this returns.
  void close() override;

  // The input that gets the keyboard when the window is shown.
  void setFirstInput(HWND input) { firstInput_ = input; }

 private:
  HWND window_;
  HWND firstInput_ = nullptr;
  // The state a hidden window takes when it is next shown.
  bool minimizedWish_ = false;
};

class Win32FormView : public FormView {
 public:
  explicit Win32FormView(const FormSpec& layoutSpec);
  // Hides the window at once and destroys it from the message loop, so a form
  // may be destroyed from inside one of its own handlers (onClose included).
  ~Win32FormView() override;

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

  // The top-level window.
  HWND hwnd() const { return hwnd_; }
  // The window of a control (nullptr for an image holder or an unknown name).
  HWND controlWindow(std::string_view name) const;
  // The menu command number of an entry (0 for a menu header or unknown name).
  UINT menuCommand(std::string_view name) const;

  // True for the top-level windows of the forms that exist now; the message
  // loop gives them the dialog keys (Tab, arrows) first.
  static bool isFormWindow(HWND window);

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void createWindow(const FormSpec& layoutSpec);
  void createControl(const ControlSpec& layoutSpec, int commandId);
  HMENU createMenus(const FormSpec& layoutSpec);
  void applyTabOrder(const FormSpec& layoutSpec);

  HWND hwnd_ = nullptr;
  HWND firstInput_ = nullptr;
  Win32Window window_{nullptr};
  bool reportedMinimized_ = false;  // the size state onResize last reported
  // Whether the view still exists once a handler returns into the window procedure.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  std::vector<HWND> containers_;  // the top-level window and the panels
  std::map<std::string, HWND, std::less<>> windows_;
  std::map<std::string, std::unique_ptr<Control>, std::less<>> controls_;
  std::map<HWND, Win32Control*> notifyTargets_;
  std::map<std::string, std::unique_ptr<Win32MenuItem>, std::less<>> menuItems_;
  std::map<UINT, Win32MenuItem*> menuCommands_;
  std::map<std::string, UINT, std::less<>> menuCommandsByName_;
};

}  // namespace hedgerow
