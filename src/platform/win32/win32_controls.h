// The controls of a form as USER32/COMCTL32 child windows. A control's
// notifications reach its parent window; the form routes them here through
// Win32Control::notify. Every handler runs on the user-interface thread.
#pragma once

#include <string>
#include <utility>

#include "platform/controls.h"
#include "platform/win32/win32_api.h"

namespace hedgerow {

// What the form needs from each control window it created.
class Win32Control {
 public:
  virtual ~Win32Control() = default;
  // A notification the control's parent received for it (WM_COMMAND,
  // WM_HSCROLL, WM_DRAWITEM, WM_CTLCOLORSTATIC). Returns true with result set
  // when handled; false leaves the message to the default procedure.
  virtual bool notify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
};

// Text of a window, as UTF-8.
std::string windowText(HWND window);

// Shown or hidden as the control itself and its parents up to the top-level
// window say, whether or not that window is shown.
bool visibleInWindow(HWND window);

class Win32Panel : public Control, public Win32Control {
 public:
  explicit Win32Panel(HWND window) : window_(window) {}
  void setVisible(bool visible) override;
  bool isVisible() const override;

 private:
  HWND window_;
};

class Win32Label : public Label, public Win32Control {
 public:
  explicit Win32Label(HWND window) : window_(window) {}
  void setVisible(bool visible) override;
  bool isVisible() const override;
  void setCaption(const std::string& caption) override;
  std::string caption() const override;

 private:
  HWND window_;
};

// An EDIT control, single or multi-line; the text is kept as given, CR LF included.
class Win32TextBox : public TextBox, public Win32Control {
 public:
  Win32TextBox(HWND window, bool readOnlyLook) : window_(window), readOnlyLook_(readOnlyLook) {}
  void setVisible(bool visible) override;
  bool isVisible() const override;
  void setText(const std::string& text) override;
  std::string text() const override;
  void appendText(const std::string& text) override;
  // Paints a read-only box like an editable one: the status pane is read, not greyed out.
  bool notify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  HWND window_;
  bool readOnlyLook_;
};

class Win32CheckBox : public CheckBox, public Win32Control {
 public:
  explicit Win32CheckBox(HWND window) : window_(window) {}
  void setVisible(bool visible) override;
  bool isVisible() const override;
  int value() const override;
  void setValue(int value) override;
  // BN_CLICKED comes only from the user: BM_SETCHECK sends none.
  bool notify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  HWND window_;
};

// A trackbar. onClick comes once per user move: for each line, page, home or
// end step, and once when a dragged thumb is let go (never while dragging).
class Win32Slider : public Slider, public Win32Control {
 public:
  explicit Win32Slider(HWND window) : window_(window) {}
  void setVisible(bool visible) override;
  bool isVisible() const override;
  int value() const override;
  bool setValue(int value) override;
  bool notify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  HWND window_;
};

class Win32Button : public Button, public Win32Control {
 public:
  explicit Win32Button(HWND window) : window_(window) {}
  void setVisible(bool visible) override;
  bool isVisible() const override;
  bool notify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  HWND window_;
};

// A static picture, or with no window an image holder that is never shown.
// A shown picture has a tooltip of its own, empty until a description is set.
class Win32PictureBox : public PictureBox, public Win32Control {
 public:
  Win32PictureBox(HWND window, ImageId image);
  void setVisible(bool visible) override;
  bool isVisible() const override;
  void setImage(ImageId image) override;
  ImageId image() const override { return image_; }
  // The tooltip's text and the name screen readers announce; also kept as the
  // static control's window text, the name used where no annotation is stored.
  void setDescription(const std::string& text) override;
  std::string description() const override { return description_; }

  // The tooltip window (nullptr for an image holder); owned by the top-level window.
  HWND tooltip() const { return tooltip_; }

 private:
  void describeTool(const std::wstring& text, UINT message);

  HWND window_;
  HWND tooltip_ = nullptr;
  ImageId image_ = ImageId::None;
  std::string description_;
};

// An owner-drawn list box without data of its own (LBS_NODATA): it holds only
// a row count and paints the visible rows from the RowSource, so refresh() is
// one LB_SETCOUNT however long the list. Dropped files arrive as WM_DROPFILES
// on the list box itself, caught by a subclass procedure.
class Win32ListBox : public ListBox, public Win32Control {
 public:
  explicit Win32ListBox(HWND window);
  ~Win32ListBox() override;
  void setVisible(bool visible) override;
  bool isVisible() const override;
  void setRowSource(const RowSource* source) override;
  void refresh() override;
  int rowCount() const override;
  std::string rowText(int row) const override;
  int selectedIndex() const override;
  void setSelectedIndex(int row) override;
  bool notify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  static LRESULT CALLBACK subclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR self);
  void dropped(HDROP drop);
  void drawRow(const DRAWITEMSTRUCT& item) const;

  HWND window_;
  const RowSource* source_ = nullptr;
};

class Win32MenuItem : public MenuItem {
 public:
  explicit Win32MenuItem(std::string caption) : caption_(std::move(caption)) {}
  std::string caption() const override { return caption_; }
  void click();

 private:
  std::string caption_;
};

}  // namespace hedgerow
