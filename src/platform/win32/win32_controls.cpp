#include "platform/win32/win32_controls.h"

#include <vector>

#include "platform/win32/win32_accessible_name.h"
#include "platform/win32/win32_images.h"
#include "platform/win32/win32_wide_text.h"

namespace hedgerow {
namespace {

// Calls a copy: the handler may destroy the control that holds it.
void raise(const Handler& handler) {
  if (Handler copy = handler) copy();
}

void showWindow(HWND window, bool visible) {
  // SW_SHOWNA: showing a panel must not steal the focus or activate anything.
  ShowWindow(window, visible ? SW_SHOWNA : SW_HIDE);
}

bool clickedBy(WPARAM wParam, UINT message) {
  return message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED;
}

constexpr UINT_PTR kDropSubclassId = 1;

}  // namespace

bool Win32Control::notify(UINT, WPARAM, LPARAM, LRESULT&) {
  return false;
}

std::string windowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return utf8FromWide(text);
}

bool visibleInWindow(HWND window) {
  const HWND top = GetAncestor(window, GA_ROOT);
  for (HWND at = window; at && at != top; at = GetParent(at)) {
    if (!(GetWindowLongPtrA(at, GWL_STYLE) & WS_VISIBLE)) return false;
  }
  return true;
}

void Win32Panel::setVisible(bool visible) {
  showWindow(window_, visible);
}
bool Win32Panel::isVisible() const {
  return visibleInWindow(window_);
}

void Win32Label::setVisible(bool visible) {
  showWindow(window_, visible);
}
bool Win32Label::isVisible() const {
  return visibleInWindow(window_);
}
void Win32Label::setCaption(const std::string& caption) {
  SetWindowTextW(window_, wideFromUtf8(caption).c_str());
}
std::string Win32Label::caption() const {
  return windowText(window_);
}

void Win32TextBox::setVisible(bool visible) {
  showWindow(window_, visible);
}
bool Win32TextBox::isVisible() const {
  return visibleInWindow(window_);
}
void Win32TextBox::setText(const std::string& text) {
  SetWindowTextW(window_, wideFromUtf8(text).c_str());
}
std::string Win32TextBox::text() const {
  return windowText(window_);
}
void Win32TextBox::appendText(const std::string& text) {
  // Replacing the empty selection at the end adds text without re-setting
  // the whole content. That moves the caret and scrolls, so the reader's
  // selection and first visible line are put back, unseen in between.
  // Wide messages throughout: positions count characters, not code-page bytes.
  DWORD selStart = 0, selEnd = 0;
  SendMessageW(window_, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart),
               reinterpret_cast<LPARAM>(&selEnd));
  const LRESULT firstLine = SendMessageW(window_, EM_GETFIRSTVISIBLELINE, 0, 0);
  SendMessageW(window_, WM_SETREDRAW, FALSE, 0);
  const LRESULT end = SendMessageW(window_, WM_GETTEXTLENGTH, 0, 0);
  SendMessageW(window_, EM_SETSEL, static_cast<WPARAM>(end), end);
  const std::wstring wideText = wideFromUtf8(text);
  SendMessageW(window_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wideText.c_str()));
  SendMessageW(window_, EM_SETSEL, selStart, static_cast<LPARAM>(selEnd));
  const LRESULT nowFirst = SendMessageW(window_, EM_GETFIRSTVISIBLELINE, 0, 0);
  SendMessageW(window_, EM_LINESCROLL, 0, firstLine - nowFirst);
  SendMessageW(window_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(window_, nullptr, TRUE);
}
bool Win32TextBox::notify(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
  if (message != WM_CTLCOLORSTATIC || !readOnlyLook_) return false;
  auto* context = reinterpret_cast<HDC>(wParam);
  SetTextColor(context, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(context, GetSysColor(COLOR_WINDOW));
  result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
  return true;
}

void Win32CheckBox::setVisible(bool visible) {
  showWindow(window_, visible);
}
bool Win32CheckBox::isVisible() const {
  return visibleInWindow(window_);
}
int Win32CheckBox::value() const {
  return SendMessageA(window_, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}
void Win32CheckBox::setValue(int value) {
  SendMessageA(window_, BM_SETCHECK, value != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
}
bool Win32CheckBox::notify(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
  if (!clickedBy(wParam, message)) return false;
  result = 0;
  raise(onClick);
  return true;
}

void Win32Slider::setVisible(bool visible) {
  showWindow(window_, visible);
}
bool Win32Slider::isVisible() const {
  return visibleInWindow(window_);
}
int Win32Slider::value() const {
  return static_cast<int>(SendMessageA(window_, TBM_GETPOS, 0, 0));
}
bool Win32Slider::setValue(int value) {
  const auto minimum = static_cast<int>(SendMessageA(window_, TBM_GETRANGEMIN, 0, 0));
  const auto maximum = static_cast<int>(SendMessageA(window_, TBM_GETRANGEMAX, 0, 0));
  if (value < minimum || value > maximum) return false;
  // TBM_SETPOS sends no WM_HSCROLL, so no onClick.
  SendMessageA(window_, TBM_SETPOS, TRUE, value);
  return true;
}
bool Win32Slider::notify(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
  if (message != WM_HSCROLL) return false;
  result = 0;
  switch (LOWORD(wParam)) {
    case TB_THUMBTRACK:  // still dragging: TB_THUMBPOSITION follows on release
    case TB_ENDTRACK:    // closes every move that was already reported
      return true;
    default:
      raise(onClick);
      return true;
  }
}

void Win32Button::setVisible(bool visible) {
  showWindow(window_, visible);
}
bool Win32Button::isVisible() const {
  return visibleInWindow(window_);
}
bool Win32Button::notify(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
  if (!clickedBy(wParam, message)) return false;
  result = 0;
  raise(onClick);
  return true;
}

Win32PictureBox::Win32PictureBox(HWND window, ImageId image) : window_(window) {
  setImage(image);
  if (!window_) return;
  // Owned by the top-level window, so it goes with it; TTS_ALWAYSTIP shows
  // the tip while the window is not the active one, too.
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, GetAncestor(window_, GA_ROOT), nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  if (tooltip_) describeTool(std::wstring(), TTM_ADDTOOLW);
}
void Win32PictureBox::setVisible(bool visible) {
  if (window_) showWindow(window_, visible);
}
bool Win32PictureBox::isVisible() const {
  return window_ && visibleInWindow(window_);
}
void Win32PictureBox::setImage(ImageId image) {
  image_ = image;
  if (!window_) return;
  // The static control keeps its size (SS_CENTERIMAGE) and shows an icon or a
  // bitmap by its type style, so the type follows the image.
  LONG_PTR style = GetWindowLongPtrA(window_, GWL_STYLE) & ~static_cast<LONG_PTR>(SS_TYPEMASK);
  if (image == ImageId::Icon) {
    SetWindowLongPtrA(window_, GWL_STYLE, style | SS_ICON);
    SendMessageA(window_, STM_SETIMAGE, IMAGE_ICON,
                 reinterpret_cast<LPARAM>(iconFor(image, GetSystemMetrics(SM_CXICON))));
  } else {
    SetWindowLongPtrA(window_, GWL_STYLE, style | SS_BITMAP);
    SendMessageA(window_, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmapFor(image)));
  }
  InvalidateRect(window_, nullptr, TRUE);
}

void Win32PictureBox::setDescription(const std::string& text) {
  description_ = text;
  if (!window_) return;
  const std::wstring wideText = wideFromUtf8(text);
  // The name first: the new text announces a change of name, and a screen
  // reader that asks then must hear the new one.
  setAccessibleName(window_, text);
  // Straight to the default procedure: a picture static takes WM_SETTEXT as
  // the name of an image to load and keeps no text.
  DefWindowProcW(window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wideText.c_str()));
  if (tooltip_) describeTool(wideText, TTM_UPDATETIPTEXTW);
}

void Win32PictureBox::describeTool(const std::wstring& text, UINT message) {
  // The whole control is the tool; TTF_SUBCLASS lets the tooltip see the
  // mouse over it (the picture has SS_NOTIFY, so the mouse reaches it).
  TTTOOLINFOW tool{};
  // The size every common-controls version takes, manifest or not.
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = GetParent(window_);
  tool.uId = reinterpret_cast<UINT_PTR>(window_);
  tool.lpszText = const_cast<wchar_t*>(text.c_str());
  SendMessageW(tooltip_, message, 0, reinterpret_cast<LPARAM>(&tool));
}

Win32ListBox::Win32ListBox(HWND window) : window_(window) {
  SetWindowSubclass(window_, subclassProc, kDropSubclassId, reinterpret_cast<DWORD_PTR>(this));
  DragAcceptFiles(window_, TRUE);
}
Win32ListBox::~Win32ListBox() {
  RemoveWindowSubclass(window_, subclassProc, kDropSubclassId);
}
void Win32ListBox::setVisible(bool visible) {
  showWindow(window_, visible);
}
bool Win32ListBox::isVisible() const {
  return visibleInWindow(window_);
}
void Win32ListBox::setRowSource(const RowSource* source) {
  source_ = source;
  refresh();
}
void Win32ListBox::refresh() {
  const int count = source_ ? source_->rowCount() : 0;
  SendMessageA(window_, LB_SETCOUNT, static_cast<WPARAM>(count), 0);
  SendMessageA(window_, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  InvalidateRect(window_, nullptr, TRUE);
}
int Win32ListBox::rowCount() const {
  const LRESULT count = SendMessageA(window_, LB_GETCOUNT, 0, 0);
  return count == LB_ERR ? 0 : static_cast<int>(count);
}
std::string Win32ListBox::rowText(int row) const {
  if (!source_ || row < 0 || row >= rowCount() || row >= source_->rowCount()) return {};
  return source_->rowText(row);
}
int Win32ListBox::selectedIndex() const {
  const LRESULT row = SendMessageA(window_, LB_GETCURSEL, 0, 0);
  return row == LB_ERR ? -1 : static_cast<int>(row);
}
void Win32ListBox::setSelectedIndex(int row) {
  if (row < 0 || row >= rowCount()) row = -1;
  SendMessageA(window_, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

bool Win32ListBox::notify(UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
  if (message != WM_DRAWITEM) return false;
  drawRow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
  result = TRUE;
  return true;
}

void Win32ListBox::drawRow(const DRAWITEMSTRUCT& item) const {
  RECT area = item.rcItem;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  if (item.itemID != static_cast<UINT>(-1)) {
    FillRect(item.hDC, &area, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const std::wstring text = wideFromUtf8(rowText(static_cast<int>(item.itemID)));
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT textArea = area;
    textArea.left += 2;
    DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &textArea,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &area);
}

void Win32ListBox::dropped(HDROP drop) {
  DropData data;
  // Wide names, as UTF-8: a file whose name the code page cannot hold still
  // reaches the files binding intact.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    DragQueryFileW(drop, i, path.data(), length + 1);
    path.resize(length);
    data.files.push_back(utf8FromWide(path));
  }
  DragFinish(drop);
  if (auto handler = onDrop) handler(data);
}

LRESULT CALLBACK Win32ListBox::subclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                            UINT_PTR, DWORD_PTR self) {
  if (message == WM_DROPFILES) {
    reinterpret_cast<Win32ListBox*>(self)->dropped(reinterpret_cast<HDROP>(wParam));
    return 0;
  }
  if (message == WM_KEYDOWN && wParam == VK_DELETE) {
    // A copy: the handler may refresh the list.
    if (auto handler = reinterpret_cast<Win32ListBox*>(self)->onDeleteKey) handler();
    return 0;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

void Win32MenuItem::click() {
  raise(onClick);
}

}  // namespace hedgerow
