// The HTML export of hostile entry texts (the table as a block list file
// would load it, so any bytes but CR): no text adds markup to the page, the
// shown text reads back as the entry, and the link, opened as a command line,
// gives the entry back unless the text holds "@".
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/block_link.h"
#include "app/block_list_file.h"
#include "blocklist/html_export.h"
#include "fuzz_support.h"

namespace hedgerow {
namespace {

using fuzz::require;

std::string htmlUnescape(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string out;
  while (!text.empty()) {
    bool replaced = false;
    for (const auto& [entity, c] : kEntities) {
      if (text.starts_with(entity)) {
        out += c;
        text.remove_prefix(entity.size());
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      out += text.front();
      text.remove_prefix(1);
    }
  }
  return out;
}

// Reads expected at the front of page, or fails the property.
void take(std::string_view& page, std::string_view expected) {
  require(page.starts_with(expected), "the page has the fixed markup of each entry");
  page.remove_prefix(expected.size());
}

// The text up to the next c, which must come; c is consumed.
std::string_view takeUntil(std::string_view& page, char c) {
  const auto end = page.find(c);
  require(end != std::string_view::npos, "an entry's piece is closed");
  const std::string_view text = page.substr(0, end);
  page.remove_prefix(end);
  return text;
}

}  // namespace
}  // namespace hedgerow

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hedgerow;
  BlockTable& table = fuzz::emptyTable(0);
  loadBlockList(fuzz::inputText(data, size), table);
  const std::string html = exportHtml(table);
  std::string_view page = html;
  for (int k = 0; k < table.count(); ++k) {
    const std::string& text = table.slot(k).text;
    // Markup characters of an entry only ever appear escaped, so the next
    // quote or "<" after a piece starts is the fixed markup's own.
    take(page, "<A HREF='QVDAT:");
    const std::string_view rawHref = takeUntil(page, '\'');
    take(page, "'>");
    const std::string_view rawShown = takeUntil(page, '<');
    take(page, "</a><BR>");
    require(rawHref.find_first_of("<>\"'") == std::string_view::npos &&
                rawShown.find_first_of("<>\"'") == std::string_view::npos,
            "no markup character of an entry is written raw");
    const std::string href = htmlUnescape(rawHref);
    const std::string shown = htmlUnescape(rawShown);
    require(shown == text, "the shown text is the entry text");
    const std::string link = blockLinkFromCommandLine("QVDAT:" + href);
    require(!link.empty(), "the link is a block link");
    if (text.find('@') == std::string::npos) {
      require(entryTextFromLink(link) == text, "the link gives the entry text back");
    }
  }
  require(page.empty(), "nothing after the last entry");
  return 0;
}
