// The windowing system as the portable forms see it. Everything here runs on
// the user-interface thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/controls.h"
#include "platform/form_layout.h"

namespace hedgerow {

// The real widgets of one window built from a FormSpec, found by control name.
// Asking for a name that the layout does not hold, or for the wrong kind, is a
// programming error: the binding aborts with the name.
class FormView {
 public:
  virtual ~FormView() = default;
  virtual Window& window() = 0;
  virtual Control& panel(std::string_view name) = 0;
  virtual Label& label(std::string_view name) = 0;
  virtual TextBox& textBox(std::string_view name) = 0;
  virtual CheckBox& checkBox(std::string_view name) = 0;
  virtual Slider& slider(std::string_view name) = 0;
  virtual ListBox& listBox(std::string_view name) = 0;
  virtual Button& button(std::string_view name) = 0;
  virtual PictureBox& picture(std::string_view name) = 0;
  virtual MenuItem& menuItem(std::string_view name) = 0;
};

enum class MessageIcon { None, Information, Exclamation, Critical };

class Ui {
 public:
  virtual ~Ui() = default;
  // Builds the window and its controls; the window starts hidden.
  virtual std::unique_ptr<FormView> createForm(const FormSpec& layoutSpec) = 0;
  virtual std::unique_ptr<Timer> createTimer() = 0;
  // Modal message with one OK button; pending events (timers) still run
  // while it is open. Returns when the user has closed it.
  virtual void messageBox(const std::string& text, const std::string& title, MessageIcon icon) = 0;
  // Lets pending window events run, then returns.
  virtual void doEvents() = 0;
  // Brings the top-level window with this title to the foreground.
  virtual void activateWindowByTitle(const std::string& title) = 0;
};

}  // namespace hedgerow
