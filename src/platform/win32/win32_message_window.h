// Hidden message-only windows: targets for timers and the shell's callbacks.
#pragma once

#include "platform/win32/win32_api.h"

namespace hedgerow {

// Creates a message-only window of a class registered on first use with the
// given procedure; owner is stored as the window's GWLP_USERDATA.
HWND createMessageWindow(const char* className, WNDPROC procedure, void* owner);

}  // namespace hedgerow
