// The stricter rule for entries the user adds now (range dialog, block link,
// dropped file): every address is exactly four decimal parts from 0 to 255,
// and a range does not start above its end. Lines already in a list file are
// not held to it, so an old list still loads as before. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "blocklist/block_table.h"
#include "blocklist/ip_number.h"

namespace hedgerow {

// The number of a.b.c.d with each part 0 to 255 written in decimal digits
// only; blanks around the whole address are allowed. Nothing otherwise
// ("300.0.0.1", "127.0.0.1.5", "1e2.0.0.1", "127.0.7.0/24", "+1.2.3.4").
std::optional<IpNumber> parseStrictAddress(std::string_view text);

// Why the entry text ("name:first-last", "name:address", or an address or
// range without a name) may not be added, in a sentence for the user; empty
// when it may. Quotes at most a short prefix of what it names.
std::string newEntryProblem(std::string_view entryText);

// Why an add that answered result stored nothing, as the end of a sentence
// ("a range with the same addresses is already in the list"); empty for Stored.
std::string whyNotAdded(AddResult result);

// The most characters of an entry any message quotes, so a message box stays
// small however long the entry.
inline constexpr std::size_t kLongestQuotedEntry = 80;

// text cut to a length a message box can show, marked with "..." when cut.
std::string shortQuote(std::string_view text);

}  // namespace hedgerow
