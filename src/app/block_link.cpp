/*
 * Turns a command-line block link into an entry text and words the messages the user sees after a
 * link's entry has been offered to the table. blockLinkFromCommandLine strips the scheme,
 * entryTextFromLink rewrites the body's separators and escapes, and every message quotes the entry
 * through quotedEntry. Nothing here keeps state.
 */
#include "app/block_link.h"

#include <cctype>

namespace hedgerow {
namespace {

// Only text is lowered, so prefix must be given in lower case; "QVDAT:x" matches the prefix
// "qvdat:".
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string blockLinkFromCommandLine(std::string_view commandLine) {
  if (startsWithNoCase(commandLine, "qvdat://")) return std::string(commandLine.substr(8));
  if (!startsWithNoCase(commandLine, "qvdat:")) return {};
  const std::string_view body = commandLine.substr(6);
  if (body.starts_with('/')) return {};
  return std::string(body);
}

std::string entryTextFromLink(std::string_view link) {
  // Only one "/" goes: "a//" becomes "a/", and that last "/" is kept as an ordinary character.
  if (link.ends_with('/')) link.remove_suffix(1);
  std::string entry;
  entry.reserve(link.size());
  for (std::size_t i = 0; i < link.size(); ++i) {
    const char c = link[i];
    if (c == ':') {
      entry += '-';
    } else if (c == '@') {
      entry += ':';
    } else if (c == '%' && i + 2 < link.size() && hexValue(link[i + 1]) >= 0 &&
               hexValue(link[i + 2]) >= 0) {
      // Decoded after the two replacements: an escaped "@" or ":" stays the
      // character it encodes instead of being replaced.
      entry += static_cast<char>(hexValue(link[i + 1]) * 16 + hexValue(link[i + 2]));
      i += 2;
    } else {
      entry += c;
    }
  }
  return entry;
}

std::string quotedEntry(std::string_view entry) {
  // Built by appending: GCC 12 warns falsely (-Wrestrict) on "'" + string.
  std::string quoted(1, '\'');
  quoted += shortQuote(entry);
  quoted += '\'';
  return quoted;
}

std::string invalidLinkMessage(std::string_view entry, const std::string& problem) {
  return "Did not add " + quotedEntry(entry) + " to blocklist: " + problem;
}

std::string tooLongLinkMessage(std::string_view entry) {
  return "Did not add " + quotedEntry(entry) + " to blocklist: it is " +
         std::to_string(entry.size()) + " characters long, more than the " +
         std::to_string(kLongestLinkEntry) + " a block entry may have.";
}

std::string blockLinkMessage(std::string_view entry, AddResult result, const Outcome& saved,
                             std::string_view listPath) {
  const std::string quoted = quotedEntry(entry);
  // Checked before the switch: a stored entry whose list could not be saved is reported as not
  // added, with the save's reason.
  if (result == AddResult::Stored && !saved.ok()) {
    return "Did not add " + quoted + " to blocklist: could not save the block list to " +
           std::string(listPath) + ":\n" + saved.reason();
  }
  switch (result) {
    case AddResult::Stored:
      return "Added " + quoted +
             " to blocklist.\r\n\r\nChanges will only be effective once Hedgerow has been "
             "restarted.";
    case AddResult::Duplicate:
      return "Did not add " + quoted +
             " to blocklist: a range with the same addresses is already in the list.";
    case AddResult::NotAnAddress:
      return "Did not add " + quoted + " to blocklist: it is not a valid address or range.";
    case AddResult::ListFull:
      return "Did not add " + quoted + " to blocklist: the list is full.";
    case AddResult::RefusedText:
      return "Did not add " + quoted +
             " to blocklist: it holds a line break or NUL character, which the block list file "
             "cannot keep.";
  }
  // Reached only for a result outside the listed values, and the caller then gets an empty
  // message.
  return {};
}

}  // namespace hedgerow
