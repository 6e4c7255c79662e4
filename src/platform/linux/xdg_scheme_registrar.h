// Registers this program as the desktop's handler of qvdat links: a desktop
// entry for x-scheme-handler/qvdat in $XDG_DATA_HOME/applications (default
// ~/.local/share) made the default in $XDG_CONFIG_HOME/mimeapps.list (default
// ~/.config), so xdg-open and browsers start it with the link as argument.
// Other lines of mimeapps.list are kept; both files are replaced atomically
// and only when their content changes.
#pragma once

#include <string>
#include <string_view>

#include "platform/scheme_registrar.h"

namespace hedgerow {

inline constexpr const char* kQvdatDesktopId = "hedgerow-qvdat.desktop";

class XdgSchemeRegistrar : public SchemeRegistrar {
 public:
  // Registers programDirectory/programName. Failed, with the file and the
  // system's reason, when neither HOME nor the XDG variables name a place, a
  // file cannot be written, or an existing mimeapps.list cannot be read (it
  // is then left alone rather than lose its other entries).
  Outcome registerScheme(const std::string& programDirectory,
                         const std::string& programName) override;
};

// The desktop entry for the program at programPath.
std::string qvdatDesktopEntry(const std::string& programPath);

// One Exec argument as the desktop entry format wants it written: quoted when
// it holds a reserved character, "%" doubled, then escaped as a string value.
std::string desktopExecArgument(std::string_view argument);

// mimeapps.list content with x-scheme-handler/qvdat set to desktopId under
// [Default Applications]; every other line and section as it was.
std::string withQvdatDefault(std::string_view mimeappsList, std::string_view desktopId);

}  // namespace hedgerow
