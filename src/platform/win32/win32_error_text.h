// The system's own words for an error code, ready for a message box.
#pragma once

#include <string>

namespace hedgerow {

// FormatMessageA's text for code, without the trailing line break and full
// stop; "error <code>" when the system has no text for it.
std::string systemErrorText(unsigned long code);

}  // namespace hedgerow
