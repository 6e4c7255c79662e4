// The block list as a page of qvdat links (list.HTML): one line, no line end,
// "<A HREF='QVDAT:" link "'>" entry text "</a><BR>" per entry in use, in
// slot order. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

#include "blocklist/block_table.h"

namespace hedgerow {

inline constexpr const char* kHtmlExportFileName = "list.HTML";

// The link text of an entry text: every ":" becomes "@", then every "-"
// becomes ":". Bytes a browser would drop or re-encode on the way back ("%",
// controls, bytes above 127, a "/" at either end, a blank at the end) are written as %HH, so the
// link reader gives back the entry text exactly when its name holds no "@".
std::string blockLinkText(std::string_view text);

// & < > " ' as HTML entities; every other byte as it is.
std::string htmlEscape(std::string_view text);

// The whole page for every slot whose text is not empty (empty slots are
// skipped, not taken as the end). An empty table gives the empty text.
std::string exportHtml(const BlockTable& table);

}  // namespace hedgerow
