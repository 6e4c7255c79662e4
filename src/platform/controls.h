// Abstract controls that portable forms own. A toolkit binding creates the
// real widgets from a FormSpec and hands them out through FormView. Every
// event handler is a plain callback that the form sets once; bindings call it
// on the user-interface thread when the real widget fires.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace hedgerow {

using Handler = std::function<void()>;

class Control {
 public:
  virtual ~Control() = default;
  virtual void setVisible(bool visible) = 0;
  virtual bool isVisible() const = 0;
};

class Label : public Control {
 public:
  virtual void setCaption(const std::string& caption) = 0;
  virtual std::string caption() const = 0;
};

// Multi-line or single-line text box.
class TextBox : public Control {
 public:
  virtual void setText(const std::string& text) = 0;
  virtual std::string text() const = 0;
  // Adds text at the end without re-setting the whole content.
  virtual void appendText(const std::string& text) = 0;
};

class CheckBox : public Control {
 public:
  // 0 unchecked, 1 checked. Setting the value never raises onClick.
  virtual int value() const = 0;
  virtual void setValue(int value) = 0;
  Handler onClick;  // the user toggled it
};

class Slider : public Control {
 public:
  virtual int value() const = 0;
  // Returns false and keeps the position when value lies outside min..max.
  // Never raises onClick.
  virtual bool setValue(int value) = 0;
  Handler onClick;  // the user moved it
};

class Button : public Control {
 public:
  Handler onClick;
};

class MenuItem {
 public:
  virtual ~MenuItem() = default;
  virtual std::string caption() const = 0;
  Handler onClick;
};

// The images a picture box can show; the binding owns the pixels.
enum class ImageId { None, Icon, GuardOn, GuardOff };

class PictureBox : public Control {
 public:
  virtual void setImage(ImageId image) = 0;
  virtual ImageId image() const = 0;
  // What the picture means, for its tooltip and for a screen reader.
  virtual void setDescription(const std::string& text) = 0;
  virtual std::string description() const = 0;
};

// What a list box shows: a view over rows that live elsewhere.
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual int rowCount() const = 0;
  virtual std::string rowText(int row) const = 0;
};

struct DropData {
  std::vector<std::string> files;  // local paths, in drop order; empty when no file was dropped
};

// Single-selection list box over a RowSource. The binding reads rows lazily,
// so refreshing is cheap however long the list.
class ListBox : public Control {
 public:
  // Shows source's rows from now on; source must outlive the list box.
  virtual void setRowSource(const RowSource* source) = 0;
  // Clears the list and reads the source again; the selection is lost.
  virtual void refresh() = 0;
  virtual int rowCount() const = 0;
  virtual std::string rowText(int row) const = 0;
  virtual int selectedIndex() const = 0;  // -1 when nothing is selected
  virtual void setSelectedIndex(int row) = 0;
  std::function<void(const DropData&)> onDrop;  // files dropped onto the list
  Handler onDeleteKey;                          // Delete pressed while the list has the focus
};

class Timer {
 public:
  virtual ~Timer() = default;
  virtual void setEnabled(bool enabled) = 0;
  virtual bool enabled() const = 0;
  virtual void setInterval(int milliseconds) = 0;
  virtual int interval() const = 0;
  Handler onTimer;
};

enum class WindowState { Normal = 0, Minimized = 1 };

class Window {
 public:
  virtual ~Window() = default;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual bool isVisible() const = 0;
  virtual WindowState windowState() const = 0;
  virtual void setWindowState(WindowState state) = 0;
  virtual std::string caption() const = 0;
  // Asks the window to close as if the user closed it: onClose runs.
  virtual void close() = 0;
  Handler onResize;  // after every change of the size state
  Handler onClose;   // the user closed the window; closing cannot be refused
};

}  // namespace hedgerow
