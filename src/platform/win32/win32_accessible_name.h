// The name a screen reader announces for a control, given through the
// system's annotation service instead of the one it would guess from the
// window text or from the label placed before the control.
#pragma once

#include <string_view>

#include "platform/win32/win32_api.h"

namespace hedgerow {

// Gives window the name name (UTF-8) for screen readers; a later call replaces
// it. Returns false when the system has no annotation service or refuses the
// name (Wine keeps none): the control then keeps the name it had, and nothing
// is reported, as a missing name is no reason to interrupt the user. Call on
// the thread that owns window. The first call on a thread joins it to a
// single-threaded apartment unless it already has one, for the thread's life.
bool setAccessibleName(HWND window, std::string_view name);

}  // namespace hedgerow
