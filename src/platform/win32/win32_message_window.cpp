/*
 * Creates hidden message-only windows, registering the named window class only when the module has
 * no class of that name yet.
 */
#include "platform/win32/win32_message_window.h"

namespace hedgerow {

HWND createMessageWindow(const char* className, WNDPROC procedure, void* owner) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA existing{};
  existing.cbSize = sizeof existing;
  if (!GetClassInfoExA(instance, className, &existing)) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className;
    RegisterClassExA(&windowClass);
  }
  HWND window =
      CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  // Set after creation, so messages sent during CreateWindowExA find no owner in GWLP_USERDATA.
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
  return window;
}

}  // namespace hedgerow
