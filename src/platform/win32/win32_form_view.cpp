/*
 * Builds a top-level window, its menu bar and its child controls from a FormSpec, wraps each
 * control window in the matching Win32 control object, and routes the parent's notifications back
 * to those objects. The constructor registers the window classes, creates the frame and menus,
 * creates the controls in spec order with ids counting up from 100, and then applies the tab
 * order. The top-level window and every panel store the view in GWLP_USERDATA, where windowProc
 * finds it. The destructor clears that pointer and posts kDestroyLater, so the window goes only
 * after running handlers return. Named lookups end the process when a name is unknown or of
 * another kind.
 */
#include "platform/win32/win32_form_view.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/win32/resource_ids.h"
#include "platform/win32/win32_accessible_name.h"
#include "platform/win32/win32_wide_text.h"

namespace hedgerow {
namespace {

// Unicode windows, as every control: a UTF-8 text (a path in a message) keeps
// characters the ANSI code page does not have.
constexpr const wchar_t* kFormClass = L"HedgerowForm";
// Panels use the form's window procedure, so notifications from controls inside a panel reach
// handle() as well.
constexpr const wchar_t* kPanelClass = L"HedgerowPanel";
// Posted by a form's destructor: the window goes once no handler of it runs.
constexpr UINT kDestroyLater = WM_APP + 0x100;
// Menu commands start above IDOK and IDCANCEL, which the dialog keys send.
constexpr UINT kFirstMenuCommand = 1000;
// Control ids count up from here in spec order, below kFirstMenuCommand.
constexpr int kFirstControlId = 100;
// Layout rectangles are pixels at this density, and font points are converted at it.
constexpr int kLayoutDotsPerInch = 96;

// Prints the missing name and kind to stderr and ends the process; callers go on as if a lookup
// always succeeded.
[[noreturn]] void missingControl(std::string_view name, const char* kind) {
  std::fprintf(stderr, "hedgerow: the form has no %s named \"%.*s\"\n", kind,
               static_cast<int>(name.size()), name.data());
  std::abort();
}

// The top-level windows of the live forms, read by isFormWindow. A function-local static, so it
// exists at first use.
std::set<HWND>& formWindows() {
  static std::set<HWND> windows;
  return windows;
}

// Fonts live as long as the process: windows destroyed later still hold them.
HFONT fontFor(const std::string& face, double points, bool bold) {
  // Keyed by face, size and weight, for example "Tahoma|9.000000|b". Handles are never deleted.
  static std::map<std::string, HFONT> fonts;
  const std::string key = face + '|' + std::to_string(points) + (bold ? "|b" : "|");
  auto found = fonts.find(key);
  if (found != fonts.end()) return found->second;
  LOGFONTA description{};
  // Starts from the default GUI font, so any field the spec leaves alone matches it.
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
  if (!face.empty()) {
    std::snprintf(description.lfFaceName, sizeof description.lfFaceName, "%s", face.c_str());
    // A size is applied only together with a face: an empty face keeps the default font's own
    // height.
    if (points > 0) {
      // At 96 dots per inch, 9 points gives 9 * 96 / 72 = 12, stored as -12 so that it is the
      // character height.
      description.lfHeight = -static_cast<LONG>(std::lround(points * kLayoutDotsPerInch / 72.0));
    }
  }
  if (bold) description.lfWeight = FW_BOLD;
  HFONT font = CreateFontIndirectA(&description);
  fonts.emplace(key, font);
  return font;
}

HFONT fontFor(const ControlSpec& layoutSpec) {
  return fontFor(layoutSpec.font, layoutSpec.fontPoints, layoutSpec.bold);
}

void registerClasses(WNDPROC procedure) {
  // Runs once per process; every form uses the procedure passed on the first call.
  static bool registered = false;
  if (registered) return;
  registered = true;
  // ICC_BAR_CLASSES provides the trackbar class the sliders use.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  form.lpfnWndProc = procedure;
  form.hInstance = instance;
  form.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  // A system colour index plus one stands for that colour's brush in a window class.
  form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  form.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_HEDGEROW));
  form.lpszClassName = kFormClass;
  // A copy of the form class under another name, without the icon.
  WNDCLASSEXW panel = form;
  panel.hIcon = nullptr;
  panel.lpszClassName = kPanelClass;
  RegisterClassExW(&form);
  RegisterClassExW(&panel);
}

// Kinds that get a tab stop when the spec gives no tab order.
bool isInput(ControlKind kind) {
  switch (kind) {
    case ControlKind::TextBox:
    case ControlKind::MultiLineTextBox:
    case ControlKind::CheckBox:
    case ControlKind::Slider:
    case ControlKind::ListBox:
    case ControlKind::Button:
      return true;
    case ControlKind::Panel:
    case ControlKind::Label:
    case ControlKind::PictureBox:
    case ControlKind::ImageHolder:
      break;
  }
  return false;
}

// Edges that only touch do not overlap: a at left 0 with width 10 and b at left 10 fail the test
// 10 < 0 + 10.
bool overlaps(const Rect& a, const Rect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

// Stops the process when the name is unknown or the control is not of the wanted type.
template <typename Wanted, typename Map>
Wanted& find(const Map& controls, std::string_view name, const char* kind) {
  auto found = controls.find(name);
  if (found == controls.end()) missingControl(name, kind);
  auto* wanted = dynamic_cast<Wanted*>(found->second.get());
  if (!wanted) missingControl(name, kind);
  return *wanted;
}

}  // namespace

void Win32Window::show() {
  if (!IsWindowVisible(window_)) {
    int command = SW_SHOW;
    // A minimize recorded while hidden takes effect now; a window left iconic is restored instead.
    if (minimizedWish_) {
      command = SW_SHOWMINIMIZED;
    } else if (IsIconic(window_)) {
      command = SW_RESTORE;
    }
    ShowWindow(window_, command);
  }
  // Keyboard input goes to the first input, as in a dialog.
  const HWND focus = GetFocus();
  // Focus moves only when it lies outside this window, so a control that already has it keeps it.
  if (firstInput_ && (!focus || !IsChild(window_, focus))) SetFocus(firstInput_);
}

void Win32Window::hide() {
  // Recorded before hiding, because windowState reads this value while the window is hidden.
  minimizedWish_ = IsIconic(window_) != FALSE;
  ShowWindow(window_, SW_HIDE);
}

bool Win32Window::isVisible() const {
  return IsWindowVisible(window_) != FALSE;
}

WindowState Win32Window::windowState() const {
  // A hidden window reports the state it will show in, not IsIconic.
  const bool minimized = isVisible() ? IsIconic(window_) != FALSE : minimizedWish_;
  return minimized ? WindowState::Minimized : WindowState::Normal;
}

void Win32Window::setWindowState(WindowState state) {
  const bool minimize = state == WindowState::Minimized;
  if (!isVisible()) {
    // A hidden window keeps the state for its next show, as it stays hidden now.
    minimizedWish_ = minimize;
    return;
  }
  if (minimize && !IsIconic(window_)) {
    ShowWindow(window_, SW_MINIMIZE);
  } else if (!minimize && IsIconic(window_)) {
    ShowWindow(window_, SW_RESTORE);
  }
}

std::string Win32Window::caption() const {
  return windowText(window_);
}

// Sent, not posted: onClose has run through handle() before this returns.
void Win32Window::close() {
  SendMessageA(window_, WM_CLOSE, 0, 0);
}

// Panels have to precede the controls placed in them, since createControl looks parents up among
// the windows made so far.
Win32FormView::Win32FormView(const FormSpec& layoutSpec) {
  registerClasses(windowProc);
  createWindow(layoutSpec);
  int commandId = kFirstControlId;
  for (const ControlSpec& control : layoutSpec.controls) createControl(control, commandId++);
  applyTabOrder(layoutSpec);
  // Registered only once the window and its controls exist.
  formWindows().insert(hwnd_);
}

Win32FormView::~Win32FormView() {
  formWindows().erase(hwnd_);
  // From here on the window procedure finds no view and routes nothing.
  for (HWND container : containers_) SetWindowLongPtrA(container, GWLP_USERDATA, 0);
  // Hidden at once, although it is destroyed later.
  ShowWindow(hwnd_, SW_HIDE);
  controls_.clear();
  // Posted rather than destroyed here, since the destructor may run inside one of this window's
  // own handlers.
  PostMessageA(hwnd_, kDestroyLater, 0, 0);
}

void Win32FormView::createWindow(const FormSpec& layoutSpec) {
  // No WS_THICKFRAME and no maximize box, so the frame keeps the size the spec gives.
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  DWORD exStyle = 0;
  switch (layoutSpec.border) {
    case WindowBorder::FixedSingle:
      style |= WS_MINIMIZEBOX;
      break;
    case WindowBorder::FixedToolWindow:
      exStyle |= WS_EX_TOOLWINDOW;
      break;
  }
  exStyle |= WS_EX_CONTROLPARENT;
  HMENU menu = createMenus(layoutSpec);
  RECT frame{0, 0, layoutSpec.clientWidth, layoutSpec.clientHeight};
  // The menu flag makes the estimate include a one-line menu bar.
  AdjustWindowRectEx(&frame, style, menu != nullptr, exStyle);
  hwnd_ =
      CreateWindowExW(exStyle, kFormClass, wideFromUtf8(layoutSpec.caption).c_str(), style,
                      CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                      frame.bottom - frame.top, nullptr, menu, GetModuleHandleW(nullptr), nullptr);
  if (!hwnd_) missingControl(layoutSpec.name, "window");
  // Messages sent while the window is made find no view and go to the default.
  SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  containers_.push_back(hwnd_);
  window_ = Win32Window(hwnd_);

  // A menu bar that wraps, or a frame the estimate got wrong, is corrected
  // from the client area the window really has.
  RECT client{};
  GetClientRect(hwnd_, &client);
  RECT outer{};
  GetWindowRect(hwnd_, &outer);
  // With a spec width of 400, a real client width of 380 and an outer width of 416, the window is
  // set to 416 + 400 - 380 = 436.
  int width = outer.right - outer.left + layoutSpec.clientWidth - client.right;
  int height = outer.bottom - outer.top + layoutSpec.clientHeight - client.bottom;
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE;
  int left = 0;
  int top = 0;
  if (layoutSpec.centered) {
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // Centred in the work area, which leaves out the taskbar.
    left = work.left + (work.right - work.left - width) / 2;
    top = work.top + (work.bottom - work.top - height) / 2;
    flags &= ~static_cast<UINT>(SWP_NOMOVE);
  }
  SetWindowPos(hwnd_, nullptr, left, top, width, height, flags);
}

HMENU Win32FormView::createMenus(const FormSpec& layoutSpec) {
  if (layoutSpec.menus.empty()) return nullptr;
  HMENU bar = CreateMenu();
  // Menu commands are numbered from 1000 across all the menus; separators use no id.
  UINT command = kFirstMenuCommand;
  for (const MenuSpec& menuSpec : layoutSpec.menus) {
    HMENU popup = CreatePopupMenu();
    AppendMenuW(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup),
                wideFromUtf8(menuSpec.caption).c_str());
    // Top-level menus are stored as items too, so menuItem finds them, but they get no command.
    menuItems_.emplace(menuSpec.name, std::make_unique<Win32MenuItem>(menuSpec.caption));
    for (const MenuEntrySpec& entry : menuSpec.entries) {
      auto item = std::make_unique<Win32MenuItem>(entry.caption);
      // A "-" caption makes a separator, which is still stored under its name.
      if (entry.caption == "-") {
        AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
      } else {
        AppendMenuW(popup, MF_STRING, command, wideFromUtf8(entry.caption).c_str());
        menuCommands_.emplace(command, item.get());
        menuCommandsByName_.emplace(entry.name, command);
        ++command;
      }
      menuItems_.emplace(entry.name, std::move(item));
    }
  }
  return bar;
}

void Win32FormView::createControl(const ControlSpec& layoutSpec, int commandId) {
  HWND parent = hwnd_;
  if (!layoutSpec.parent.empty()) {
    // Only windows created before this one can be found here.
    parent = controlWindow(layoutSpec.parent);
    if (!parent) missingControl(layoutSpec.parent, "parent");
  }
  const wchar_t* windowClass = nullptr;
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  DWORD exStyle = 0;
  std::string text = layoutSpec.caption;
  switch (layoutSpec.kind) {
    case ControlKind::Panel:
      windowClass = kPanelClass;
      style |= WS_CLIPCHILDREN;
      // Tab and the arrow keys reach the inputs inside.
      exStyle |= WS_EX_CONTROLPARENT;
      break;
    case ControlKind::Label:
      windowClass = L"STATIC";
      style |= SS_LEFT | SS_NOPREFIX;
      break;
    case ControlKind::TextBox:
      windowClass = L"EDIT";
      style |= ES_LEFT | ES_AUTOHSCROLL;
      exStyle |= WS_EX_CLIENTEDGE;
      break;
    case ControlKind::MultiLineTextBox:
      windowClass = L"EDIT";
      style |= ES_LEFT | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL;
      exStyle |= WS_EX_CLIENTEDGE;
      break;
    case ControlKind::CheckBox:
      windowClass = L"BUTTON";
      style |= BS_AUTOCHECKBOX;
      break;
    case ControlKind::Slider:
      windowClass = TRACKBAR_CLASSW;
      style |= TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS;
      // Neither of these shows a caption, so the window is created without text.
      text.clear();
      break;
    case ControlKind::ListBox:
      windowClass = L"LISTBOX";
      style |= WS_VSCROLL | LBS_NODATA | LBS_OWNERDRAWFIXED | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
      exStyle |= WS_EX_CLIENTEDGE;
      text.clear();
      break;
    case ControlKind::Button:
      // Never BS_DEFPUSHBUTTON: Enter does nothing special on these forms.
      windowClass = L"BUTTON";
      style |= BS_PUSHBUTTON;
      break;
    case ControlKind::PictureBox:
      // SS_CENTERIMAGE keeps the control at its rectangle whatever the image's size.
      // SS_NOTIFY: a static lets the mouse through to its parent without it,
      // and the tooltip would never see the pointer over the picture.
      windowClass = L"STATIC";
      style |= SS_BITMAP | SS_CENTERIMAGE | SS_NOTIFY;
      exStyle |= WS_EX_STATICEDGE;
      // Never shown beside a bitmap; the name used where no annotation is stored.
      text = layoutSpec.accessibleName;
      break;
    case ControlKind::ImageHolder:
      // An image holder gets no window, no font and no notify target, and never appears in
      // windows_.
      controls_.emplace(layoutSpec.name, std::make_unique<Win32PictureBox>(
                                             nullptr, static_cast<ImageId>(layoutSpec.value)));
      return;
  }
  const Rect& at = layoutSpec.rect;
  // The control id goes in the menu argument, as child windows require.
  HWND created = CreateWindowExW(exStyle, windowClass, wideFromUtf8(text).c_str(), style, at.left,
                                 at.top, at.width, at.height, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(commandId)),
                                 GetModuleHandleW(nullptr), nullptr);
  if (!created) missingControl(layoutSpec.name, "window for the control");
  HFONT font = fontFor(layoutSpec);
  // FALSE: nothing is redrawn, as the window has not been painted yet.
  SendMessageA(created, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // Otherwise a screen reader names a control after the label before it
  // ("90%" for the slider) or not at all.
  if (!layoutSpec.accessibleName.empty()) setAccessibleName(created, layoutSpec.accessibleName);

  // Children are created at the bottom of the z order; a control that covers
  // an earlier sibling (the stacked panels) must lie above it.
  for (const auto& [name, window] : windows_) {
    // Only siblings under the same parent compete in the z order.
    if (GetParent(window) != parent) continue;
    RECT sibling{};
    GetWindowRect(window, &sibling);
    // Converts the two corners from screen to parent client coordinates, so the rectangle compares
    // with the spec's.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&sibling), 2);
    const Rect siblingRect{sibling.left, sibling.top, sibling.right - sibling.left,
                           sibling.bottom - sibling.top};
    if (overlaps(at, siblingRect)) {
      // One overlap is enough to raise the new control to the top.
      SetWindowPos(created, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      break;
    }
  }

  std::unique_ptr<Control> control;
  Win32Control* target = nullptr;
  switch (layoutSpec.kind) {
    case ControlKind::Panel: {
      // A panel stores the view, so its children's notifications reach handle().
      SetWindowLongPtrA(created, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      containers_.push_back(created);
      auto panel = std::make_unique<Win32Panel>(created);
      target = panel.get();
      control = std::move(panel);
      break;
    }
    case ControlKind::Label: {
      auto label = std::make_unique<Win32Label>(created);
      target = label.get();
      control = std::move(label);
      break;
    }
    case ControlKind::TextBox:
    case ControlKind::MultiLineTextBox: {
      const bool multiLine = layoutSpec.kind == ControlKind::MultiLineTextBox;
      // The status pane grows for the life of the program: no length limit.
      if (multiLine) SendMessageA(created, EM_SETLIMITTEXT, 0, 0);
      // Only the multi-line box is ES_READONLY, so it alone gets the read-only look.
      auto box = std::make_unique<Win32TextBox>(created, multiLine);
      target = box.get();
      control = std::move(box);
      break;
    }
    case ControlKind::CheckBox: {
      auto box = std::make_unique<Win32CheckBox>(created);
      box->setValue(layoutSpec.value);
      target = box.get();
      control = std::move(box);
      break;
    }
    case ControlKind::Slider: {
      // The range is set before the position, so TBM_SETPOS clamps the value to the final range.
      SendMessageA(created, TBM_SETRANGEMIN, FALSE, layoutSpec.minimum);
      SendMessageA(created, TBM_SETRANGEMAX, FALSE, layoutSpec.maximum);
      SendMessageA(created, TBM_SETLINESIZE, 0, layoutSpec.smallChange);
      SendMessageA(created, TBM_SETPAGESIZE, 0, layoutSpec.largeChange);
      if (layoutSpec.tickFrequency > 0) {
        SendMessageA(created, TBM_SETTICFREQ, static_cast<WPARAM>(layoutSpec.tickFrequency), 0);
      }
      SendMessageA(created, TBM_SETPOS, TRUE, layoutSpec.value);
      auto slider = std::make_unique<Win32Slider>(created);
      target = slider.get();
      control = std::move(slider);
      break;
    }
    case ControlKind::ListBox: {
      // One row is one line of the list's font.
      HDC context = GetDC(created);
      HGDIOBJ previous = SelectObject(context, font);
      TEXTMETRICA metrics{};
      GetTextMetricsA(context, &metrics);
      SelectObject(context, previous);
      ReleaseDC(created, context);
      // A fixed owner-drawn list uses this one height for every row, taken from the font's text
      // height.
      SendMessageA(created, LB_SETITEMHEIGHT, 0, metrics.tmHeight);
      auto list = std::make_unique<Win32ListBox>(created);
      target = list.get();
      control = std::move(list);
      break;
    }
    case ControlKind::Button: {
      auto button = std::make_unique<Win32Button>(created);
      target = button.get();
      control = std::move(button);
      break;
    }
    case ControlKind::PictureBox: {
      auto picture =
          std::make_unique<Win32PictureBox>(created, static_cast<ImageId>(layoutSpec.value));
      target = picture.get();
      control = std::move(picture);
      break;
    }
    case ControlKind::ImageHolder:
      break;
  }
  // Recorded after the overlap loop, so a control is never compared with itself.
  windows_.emplace(layoutSpec.name, created);
  notifyTargets_.emplace(created, target);
  controls_.emplace(layoutSpec.name, std::move(control));
}

void Win32FormView::applyTabOrder(const FormSpec& layoutSpec) {
  auto addTabStop = [](HWND window) {
    SetWindowLongPtrA(window, GWL_STYLE, GetWindowLongPtrA(window, GWL_STYLE) | WS_TABSTOP);
  };
  // Without an order, firstInput_ stays null and show() moves no focus.
  if (layoutSpec.tabOrder.empty()) {
    // No order given: every input in creation order.
    for (const ControlSpec& control : layoutSpec.controls) {
      if (isInput(control.kind)) addTabStop(controlWindow(control.name));
    }
    return;
  }
  // Tab follows the z order among siblings; inputs in different panels
  // follow the panels' order.
  HWND previous = nullptr;
  for (const std::string& name : layoutSpec.tabOrder) {
    HWND next = controlWindow(name);
    if (!next) missingControl(name, "input");
    addTabStop(next);
    // The first named control receives focus when the window is shown.
    if (!previous) firstInput_ = next;
    // Inserting next after previous in the z order makes Tab go from one to the other; controls
    // under different parents keep their panels' order.
    if (previous && GetParent(previous) == GetParent(next)) {
      SetWindowPos(next, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    previous = next;
  }
  window_.setFirstInput(firstInput_);
}

LRESULT CALLBACK Win32FormView::windowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  // Handled before the lookup, because by then the view is gone and the user data cleared.
  if (message == kDestroyLater) {
    DestroyWindow(window);
    return 0;
  }
  // Null while the window is being created and after the destructor has run.
  auto* view = reinterpret_cast<Win32FormView*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  LRESULT result = 0;
  // handle() may destroy the view: nothing of it is touched afterwards.
  if (view && view->handle(window, message, wParam, lParam, result)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

bool Win32FormView::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                           LRESULT& result) {
  HWND control = nullptr;
  switch (message) {
    case WM_COMMAND:
      if (lParam == 0) {
        // A menu entry: only the top-level window has a menu bar.
        if (window != hwnd_ || HIWORD(wParam) != 0) return false;
        auto found = menuCommands_.find(LOWORD(wParam));
        if (found == menuCommands_.end()) return false;
        result = 0;
        found->second->click();
        return true;
      }
      control = reinterpret_cast<HWND>(lParam);
      break;
    case WM_HSCROLL:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
      control = reinterpret_cast<HWND>(lParam);
      break;
    case WM_DRAWITEM:
      // For WM_DRAWITEM the control's handle is in the struct that lParam points to.
      control = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
      break;
    case WM_CLOSE: {
      if (window != hwnd_) return false;
      // Never DefWindowProc: that destroys the window under the handler. The
      // form ends the process, destroys itself, or the window just hides.
      std::weak_ptr<char> alive = alive_;
      if (Handler handler = window_.onClose) handler();
      if (!alive.expired()) ShowWindow(window, SW_HIDE);
      result = 0;
      return true;
    }
    case WM_SIZE:
      if (window == hwnd_ && (wParam == SIZE_MINIMIZED || wParam == SIZE_RESTORED)) {
        // The first show sizes the window as restored too: only a change of
        // the state is reported.
        const bool minimized = wParam == SIZE_MINIMIZED;
        result = 0;
        // The first show's SIZE_RESTORED matches the initial false and reports nothing; minimize
        // and restore then report once each.
        if (minimized == reportedMinimized_) return true;
        reportedMinimized_ = minimized;
        if (Handler handler = window_.onResize) handler();
        return true;
      }
      return false;
    default:
      return false;
  }
  auto found = notifyTargets_.find(control);
  // Windows that are not wrapped controls, and null targets, go to the default procedure.
  if (found == notifyTargets_.end() || !found->second) return false;
  return found->second->notify(message, wParam, lParam, result);
}

HWND Win32FormView::controlWindow(std::string_view name) const {
  auto found = windows_.find(name);
  // Null for unknown names and for image holders, which have no window.
  return found == windows_.end() ? nullptr : found->second;
}

UINT Win32FormView::menuCommand(std::string_view name) const {
  auto found = menuCommandsByName_.find(name);
  // 0 for unknown names and for separators and top-level menus.
  return found == menuCommandsByName_.end() ? 0 : found->second;
}

bool Win32FormView::isFormWindow(HWND window) {
  return formWindows().count(window) != 0;
}

Control& Win32FormView::panel(std::string_view name) {
  // Asks for Win32Panel, since every control kind derives from Control.
  return find<Win32Panel>(controls_, name, "panel");
}
Label& Win32FormView::label(std::string_view name) {
  return find<Label>(controls_, name, "label");
}
TextBox& Win32FormView::textBox(std::string_view name) {
  return find<TextBox>(controls_, name, "text box");
}
CheckBox& Win32FormView::checkBox(std::string_view name) {
  return find<CheckBox>(controls_, name, "check box");
}
Slider& Win32FormView::slider(std::string_view name) {
  return find<Slider>(controls_, name, "slider");
}
ListBox& Win32FormView::listBox(std::string_view name) {
  return find<ListBox>(controls_, name, "list box");
}
Button& Win32FormView::button(std::string_view name) {
  return find<Button>(controls_, name, "button");
}
PictureBox& Win32FormView::picture(std::string_view name) {
  return find<PictureBox>(controls_, name, "picture");
}
MenuItem& Win32FormView::menuItem(std::string_view name) {
  // Also finds top-level menus and separators, which are stored under their names.
  return find<Win32MenuItem>(menuItems_, name, "menu entry");
}

}  // namespace hedgerow
