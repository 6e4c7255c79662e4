// A command line as a block link, all the way: link -> entry text -> block
// table -> block list file -> the next start's load. What the link adds is
// what the next start finds, and the message names the entry (or, when it
// is long, its first characters).
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/block_link.h"
#include "app/block_list_file.h"
#include "fuzz_support.h"

namespace hedgerow {
namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace
}  // namespace hedgerow

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hedgerow;
  using fuzz::require;
  const std::string_view commandLine = fuzz::inputText(data, size);
  const std::string link = blockLinkFromCommandLine(commandLine);
  if (!startsWithNoCase(commandLine, "qvdat:")) {
    require(link.empty(), "only qvdat: command lines are links");
  } else if (!link.empty()) {
    require(commandLine.ends_with(link), "the link is the command line after its scheme");
  }
  if (link.empty()) return 0;

  const std::string entry = entryTextFromLink(link);
  BlockTable& table = fuzz::emptyTable(0);
  const AddResult added = addEntryText(table, entry);
  const std::string message = blockLinkMessage(entry, added);
  // A long entry is named by its first characters only, so the box stays small.
  require(message.find(quotedEntry(entry)) != std::string::npos, "the message names the entry");
  require(message.size() <= kLongestQuotedEntry + 300,
          "the message stays short however long the entry");
  require(message.starts_with("Added '") == (added == AddResult::Stored),
          "the message says added only when it was");
  if (added != AddResult::Stored) {
    require(table.count() == 0, "a link that does not add leaves the table empty");
    return 0;
  }

  require(table.count() == 1 && table.slot(0).text == entry, "the table holds the entry");
  BlockTable& nextStart = fuzz::emptyTable(1);
  const BlockListLoad load = loadBlockList(blockListFileBytes(table), nextStart);
  require(nextStart.count() == 1 && nextStart.slot(0).text == entry,
          "the next start lists the entry");
  if (entry.find(':') != std::string::npos) {
    // Named: the next start reads the same name and bounds.
    require(load.failed == 0 && load.profiles == 1, "a named entry loads");
    require(nextStart.slot(0) == table.slot(0), "a named entry loads as it was added");
  } else {
    // Without a name the file's reader cannot take the line: kept, bounds 0.
    require(load.failed == 1 && load.profiles == 0, "an unnamed entry is a failed line");
  }
  return 0;
}
