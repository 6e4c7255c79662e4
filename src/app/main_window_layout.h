// The main window's layout, captions, initial states and menus.
#pragma once

#include "platform/form_layout.h"

namespace hedgerow {

inline constexpr const char* kMainCaption = "Hedgerow v1.95";

// frmMain as data: both panels, every control, the three menus.
const FormSpec& mainWindowLayout();

}  // namespace hedgerow
