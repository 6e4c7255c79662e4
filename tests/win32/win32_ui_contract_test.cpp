// The Win32 binding against the Ui and controls contracts, under Wine.
#include <functional>
#include <string>
#include <utility>

#include "platform/controls_contract.h"
#include "platform/ui_contract.h"
#include "platform/win32/win32_ui.h"
#include "win32_test_support.h"

namespace hedgerow {
namespace {

// Adapts Win32Ui to the Ui and controls contract suites.
struct Win32UiHarness {
  ~Win32UiHarness() {
    // Stops a pending watch timer and clears current_, so a later timer callback cannot reach a
    // destroyed harness.
    if (watch_) KillTimer(nullptr, watch_);
    if (current_ == this) current_ = nullptr;
    // Forms leave their windows to the message loop.
    win32.doEvents();
  }
  Ui& ui() { return win32; }
  void letTimePass(int milliseconds) {
    // The condition never holds, so messages are dispatched until the time runs out;
    // passTimeWithoutEvents sleeps instead and leaves them queued.
    pumpUntil([] { return false; }, milliseconds);
  }
  void passTimeWithoutEvents(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }
  // A thread timer looks for the box from inside its modal loop.
  void whileNextMessageBoxOpen(std::function<void()> whileOpen) {
    whileOpen_ = std::move(whileOpen);
    current_ = this;
    // The timer has no window and fires every 20 ms whenever a loop dispatches, including the
    // box's modal loop. Its callback receives no harness pointer, hence current_.
    watch_ = SetTimer(nullptr, 0, 20, &Win32UiHarness::lookForBox);
  }
  std::string activeWindowTitle() {
    HWND active = GetForegroundWindow();
    return active ? textOf(active) : std::string();
  }

  Win32Ui win32;

 private:
  static BOOL CALLBACK findBox(HWND window, LPARAM found) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    // #32770 is the dialog class a message box uses; returning FALSE stops the enumeration at the
    // first visible one.
    if (std::string(name) != "#32770" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  static void CALLBACK lookForBox(HWND, UINT, UINT_PTR, DWORD) {
    Win32UiHarness* self = current_;
    if (!self || !self->whileOpen_) return;
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findBox, reinterpret_cast<LPARAM>(&box));
    if (!box) return;
    KillTimer(nullptr, self->watch_);
    self->watch_ = 0;
    // exchange clears whileOpen_ before the call so the action runs only once; then IDOK is posted
    // to close the box.
    std::exchange(self->whileOpen_, nullptr)();
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  }

  static inline Win32UiHarness* current_ = nullptr;
  std::function<void()> whileOpen_;
  UINT_PTR watch_ = 0;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, UiContract, Win32UiHarness);
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, ControlsContract, Win32UiHarness);

}  // namespace hedgerow
