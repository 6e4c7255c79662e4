#include "platform/win32/win32_ui.h"

#include <map>

#include "platform/win32/win32_form_view.h"
#include "platform/win32/win32_message_window.h"
#include "platform/win32/win32_wide_text.h"

namespace hedgerow {
namespace {

std::map<UINT_PTR, Win32Timer*>& liveTimers() {
  static std::map<UINT_PTR, Win32Timer*> timers;
  return timers;
}

HWND timerWindow(WNDPROC procedure) {
  static HWND window = createMessageWindow("HedgerowTimers", procedure, nullptr);
  return window;
}

UINT_PTR nextTimerId() {
  static UINT_PTR next = 1;
  return next++;
}

}  // namespace

Win32Timer::Win32Timer() : id_(nextTimerId()) {
  liveTimers().emplace(id_, this);
}

Win32Timer::~Win32Timer() {
  KillTimer(timerWindow(windowProc), id_);
  liveTimers().erase(id_);
}

void Win32Timer::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  apply();
}

void Win32Timer::setInterval(int milliseconds) {
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  apply();
}

void Win32Timer::apply() {
  HWND window = timerWindow(windowProc);
  if (!enabled_ || interval_ <= 0) {
    KillTimer(window, id_);
    return;
  }
  // SetTimer on an existing id replaces it and starts the wait afresh.
  SetTimer(window, id_, static_cast<UINT>(interval_), nullptr);
}

LRESULT CALLBACK Win32Timer::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_TIMER) return DefWindowProcA(window, message, wParam, lParam);
  auto found = liveTimers().find(static_cast<UINT_PTR>(wParam));
  if (found == liveTimers().end()) {
    // A message already queued for a timer that has gone since.
    KillTimer(window, wParam);
    return 0;
  }
  // A copy: the handler may destroy the timer.
  if (Handler handler = found->second->onTimer) handler();
  return 0;
}

Win32Ui::Win32Ui() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
}

std::unique_ptr<FormView> Win32Ui::createForm(const FormSpec& layoutSpec) {
  return std::make_unique<Win32FormView>(layoutSpec);
}

std::unique_ptr<Timer> Win32Ui::createTimer() {
  return std::make_unique<Win32Timer>();
}

void Win32Ui::messageBox(const std::string& text, const std::string& title, MessageIcon icon) {
  UINT style = MB_OK;
  switch (icon) {
    case MessageIcon::Information:
      style |= MB_ICONINFORMATION;
      break;
    case MessageIcon::Exclamation:
      style |= MB_ICONEXCLAMATION;
      break;
    case MessageIcon::Critical:
      style |= MB_ICONHAND;
      break;
    case MessageIcon::None:
      break;
  }
  // Owned by the active form, so it is modal to it; a program whose window
  // is hidden (a block-link start) still brings its message to the front.
  MessageBoxW(GetActiveWindow(), wideFromUtf8(text).c_str(), wideFromUtf8(title).c_str(),
              style | MB_SETFOREGROUND);
}

void Win32Ui::doEvents() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    dispatch(message);
  }
}

void Win32Ui::activateWindowByTitle(const std::string& title) {
  HWND window = FindWindowW(nullptr, wideFromUtf8(title).c_str());
  if (window) SetForegroundWindow(window);
}

void Win32Ui::dispatch(MSG& message) {
  if (message.hwnd) {
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    if (root && Win32FormView::isFormWindow(root) && IsDialogMessageW(root, &message)) return;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

int Win32Ui::runMessageLoop() {
  MSG message;
  // Wide throughout: a character typed into a field is not squeezed through the code page.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) dispatch(message);
  return static_cast<int>(message.wParam);
}

}  // namespace hedgerow
