// The main window's layout, captions, initial states and menus.
#pragma once

#include "app/texts.h"
#include "platform/form_layout.h"

namespace hedgerow {

// MainWindow as data: both panels, every control, the three menus.
const FormSpec& mainWindowLayout();

}  // namespace hedgerow
