// Block links ("qvdat:Evil Corporation@1.2.3.0:1.2.3.255") as the command line
// brings them, turned back into block entry texts. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

#include "app/texts.h"
#include "blocklist/block_table.h"
#include "blocklist/entry_check.h"
#include "platform/outcome.h"

namespace hedgerow {

// The link body after "qvdat://" or "qvdat:" (scheme in any case, body in the
// case given), or "" when the command line is not a block link. "qvdat:/x"
// is not one.
std::string blockLinkFromCommandLine(std::string_view commandLine);

// The entry text of a link body: one trailing "/" dropped, every ":" made
// "-", every "@" made ":", then %HH escapes decoded (a "%" not followed by
// two hex digits stays as it is).
std::string entryTextFromLink(std::string_view link);

// An entry text from a link longer than this is refused before it reaches
// the table: no real name comes near, and a page can hand over megabytes.
inline constexpr std::size_t kLongestLinkEntry = 1024;

// entry between single quotes: whole, or its first kLongestQuotedEntry
// characters followed by "...".
std::string quotedEntry(std::string_view entry);

// What the user is told after addEntryText(entry) answered result and the
// block list file at listPath was written, or could not be (saved not ok:
// then a stored entry ends with the process and was not added).
std::string blockLinkMessage(std::string_view entry, AddResult result,
                             const Outcome& saved = Outcome::done(),
                             std::string_view listPath = {});

// What the user is told when a link's entry text is longer than
// kLongestLinkEntry and nothing was added.
// What the user is told when entry is not a valid new entry: problem says why
// (see newEntryProblem); nothing was added.
std::string invalidLinkMessage(std::string_view entry, const std::string& problem);

std::string tooLongLinkMessage(std::string_view entry);

}  // namespace hedgerow
