// Block links ("qvdat:Evil Corporation@1.2.3.0:1.2.3.255") as the command line
// brings them, turned back into block entry texts. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

#include "blocklist/ban_table.h"
#include "platform/files.h"

namespace hedgerow {

inline constexpr const char* kBlockLinkTitle = "Hedgerow Update";

// The link body after "qvdat://" or "qvdat:" (scheme in any case, body in the
// case given), or "" when the command line is not a block link. "qvdat:/x"
// is not one.
std::string blockLinkFromCommandLine(std::string_view commandLine);

// The entry text of a link body: one trailing "/" dropped, every ":" made
// "-", every "@" made ":", then %HH escapes decoded (a "%" not followed by
// two hex digits stays as it is).
std::string entryTextFromLink(std::string_view link);

// What the user is told after ADDBANRANGE(entry) answered result and the
// block list file was written, or could not be (unsaved: then a stored entry
// ends with the process and was not added).
std::string blockLinkMessage(std::string_view entry, AddResult result,
                             const FileError* unsaved = nullptr);

}  // namespace hedgerow
